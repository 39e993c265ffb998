// The walk driver of the page's tests: keys and typed lines sent to the
// page as the steps of tests/fixtures/walk.txt say (read by test_page.py),
// each named screen compared with its fixture (screen.mjs).
import { differences, readScreen, rowText, screenText } from './screen.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's screen once `test` holds for it, within `timeout` ms.
export async function waitFor(page, test, what, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const s = await page.evaluate(readScreen);
    if (test(s)) return s;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}:\n${screenText(s)}`);
    await sleep(15);
  }
}

// The screen once it is the fixture's; else an error that shows how it differs.
export async function waitFixture(page, fixtures, name, withCursor = true, timeout = 5000) {
  try {
    return await waitFor(page, (s) => differences(s, fixtures[name], withCursor).length === 0, name, timeout);
  } catch {
    const s = await page.evaluate(readScreen);
    throw new Error(`screen differs from fixture ${name}:\n` +
                    `${differences(s, fixtures[name], withCursor).slice(0, 20).join('\n')}\n${screenText(s)}`);
  }
}

// The walk's key names as the browser's. Over WebDriver BiDi puppeteer
// rejects the name "Space": the space is sent as the character.
const KEYS = { Enter: 'Enter', Space: ' ', BSpace: 'Backspace', Escape: 'Escape', Left: 'ArrowLeft', F1: 'F1' };
export async function press(page, key) {
  if (key.length === 1) await page.keyboard.type(key);
  else await page.keyboard.press(KEYS[key]);
}

export async function chord(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

// Walks every step; `onScreen(name)` runs once each named screen shows.
// Resolves to the number of screens compared.
export async function walkSteps(page, steps, fixtures, onScreen = async () => {}) {
  let row = 0;
  let seen = 0;
  for (const step of steps) {
    if (step.kind === 'key') {
      await press(page, step.key);
      row = 0;
    } else if (step.kind === 'line') {
      const s = await waitFor(page, (x) => x.cursor[2] && x.cursor[0] > row, `the prompt "${step.prompt}"`);
      const [r, c] = s.cursor;
      if (rowText(s, r) !== step.prompt.padEnd(80) || c !== step.prompt.length + 1) {
        throw new Error(`expected the prompt "${step.prompt}" with the cursor behind it; ` +
                        `got row ${r} "${rowText(s, r)}", column ${c}`);
      }
      let typed = '';
      for (const part of step.parts) {
        if (part.startsWith('<')) {
          const key = part.slice(1, -1);
          await press(page, key);
          typed = key === 'Escape' ? '' : typed.slice(0, -1);
        } else {
          await page.keyboard.type(part);
          typed += part;
        }
        const want = (step.prompt + typed).padEnd(80);
        await waitFor(page, (x) => rowText(x, r) === want && x.cursor[0] === r &&
                      x.cursor[1] === step.prompt.length + typed.length + 1 && x.cursor[2], `the echo of "${typed}"`);
      }
      await page.keyboard.press('Enter');
      row = r;
    }
    if (!step.screen) continue;
    await waitFixture(page, fixtures, step.screen);
    seen++;
    await onScreen(step.screen);
  }
  return seen;
}
