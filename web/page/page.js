// The page: an 80 x 25 xterm.js terminal in the PC's proportions and colours,
// running the program's module from the moment the page has loaded, in every
// browser with WebAssembly (the host pauses the module with Asyncify while
// it waits for a key).
//
// Where the program cannot run (no WebAssembly, a module that does not
// load) the page says so in Dutch instead of showing a screen. After any
// end of the run the last screen stays and a button starts the program
// again from the module already loaded. The module comes from
// kaptorina.wasm next to the page, or, in the single file that opens from
// disk, from the page itself.
//
// xterm.js's screen-reader mode keeps the text of the screen in the
// browser's accessibility tree. On a touch screen a tap brings up the
// on-screen keyboard (xterm.js's text area takes the focus); a row of keys
// below the screen gives Esc and the break, which phone keyboards lack.
//
// xterm.js stores blink (SGR 5) but does not draw it, and its block glyphs
// come from the font, which leaves thin seams between cells at some sizes.
// A canvas over the terminal draws both: the block glyphs as exact cell
// rectangles, and the blink phase, covering blinking glyphs with their
// background, at the PC's rate, and only while something blinks.
'use strict';

(() => {
  const COLS = 80, ROWS = 25;
  // The PC's 16 colours in ANSI order (red-green-blue), for the few places
  // where xterm.js shows palette colours; the program itself sends the
  // exact colours as 24-bit ones.
  const PC = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
              '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
  const PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7];
  const ansi = (i) => PC[PC_OF_ANSI[i % 8] + (i >= 8 ? 8 : 0)];
  // The PC blinks with 16 frames on and 16 off at 60 Hz.
  const BLINK_HALF_PERIOD_MS = 16 * 1000 / 60;
  // The smallest cell that can still be read, in CSS pixels wide; below it
  // the page scrolls sideways instead.
  const MIN_CELL_WIDTH = 6;

  const notice = document.getElementById('notice');
  const say = (text) => { notice.textContent = text; };
  const screen = document.getElementById('screen');
  const keys = document.getElementById('keys');
  const restartButton = document.getElementById('restart');
  window.kaptorina = { terminal: null, exitStatus: null, runs: 0 };

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('Deze browser kan kaptorina niet uitvoeren: hij kent geen WebAssembly. ' +
        'Open de pagina in een recente browser.');
    return;
  }
  if (typeof Terminal !== 'function') {
    say('kaptorina kon niet worden geladen: een deel van de pagina (xterm.js) ontbreekt. Laad de pagina opnieuw.');
    return;
  }

  const terminal = new Terminal({
    cols: COLS, rows: ROWS, scrollback: 0,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, Menlo, monospace',
    fontSize: 20, lineHeight: 1, letterSpacing: 0,
    cursorStyle: 'underline', cursorBlink: true, cursorInactiveStyle: 'underline',
    screenReaderMode: true,
    drawBoldTextInBrightColors: false, minimumContrastRatio: 1,
    allowTransparency: false,
    theme: {
      background: '#000000', foreground: PC[7], cursor: PC[7], cursorAccent: '#000000',
      black: ansi(0), red: ansi(1), green: ansi(2), yellow: ansi(3), blue: ansi(4), magenta: ansi(5),
      cyan: ansi(6), white: ansi(7), brightBlack: ansi(8), brightRed: ansi(9), brightGreen: ansi(10),
      brightYellow: ansi(11), brightBlue: ansi(12), brightMagenta: ansi(13), brightCyan: ansi(14),
      brightWhite: ansi(15),
    },
  });
  window.kaptorina.terminal = terminal;
  terminal.open(screen);

  // The PC's text cell is 9 x 16: the font's cell is widened (letter
  // spacing) or heightened (line height) to that shape.
  const cellSize = () => {
    const el = screen.querySelector('.xterm-screen');
    return { w: el.clientWidth / COLS, h: el.clientHeight / ROWS, el };
  };
  // The font size is the largest that fits the window beside the row of keys
  // (within 8 to 48 px), and never one whose cell is too narrow to read.
  const shape = () => {
    terminal.options.letterSpacing = 0;
    terminal.options.lineHeight = 1;
    const { w, h } = cellSize();
    if (h / w > 16 / 9) terminal.options.letterSpacing = Math.round((h * 9 / 16 - w) * 100) / 100;
    else terminal.options.lineHeight = (w * 16 / 9) / h;
  };
  const fit = () => {
    shape();
    const { w, h } = cellSize();
    const below = keys.offsetHeight + notice.offsetHeight + 24;
    // The layout viewport: on a phone innerWidth grows with a page wider than the window.
    const root = document.documentElement;
    const scale = Math.min(root.clientWidth * 0.98 / (w * COLS), (root.clientHeight - below) * 0.98 / (h * ROWS));
    let size = Math.max(8, Math.min(48, Math.floor(terminal.options.fontSize * scale)));
    if (size !== terminal.options.fontSize) {
      terminal.options.fontSize = size;
      shape();
    }
    while (cellSize().w < MIN_CELL_WIDTH && size < 48) {
      terminal.options.fontSize = ++size;
      shape();
    }
  };
  fit();

  // --- the cells drawn over the terminal ---------------------------------
  const canvas = document.createElement('canvas');
  canvas.id = 'cells';
  screen.appendChild(canvas);
  const ctx = canvas.getContext('2d');
  // Block glyphs as the parts of the cell they fill: [x0, y0, x1, y1] in halves.
  const BLOCKS = { '█': [0, 0, 2, 2], '▀': [0, 0, 2, 1], '▄': [0, 1, 2, 2], '▌': [0, 0, 1, 2], '▐': [1, 0, 2, 2] };
  const hex = (n) => '#' + n.toString(16).padStart(6, '0');
  const colourOf = (cell, fg) => {
    const rgb = fg ? cell.isFgRGB() : cell.isBgRGB();
    const pal = fg ? cell.isFgPalette() : cell.isBgPalette();
    const c = fg ? cell.getFgColor() : cell.getBgColor();
    if (rgb) return hex(c);
    if (pal) return c < 16 ? ansi(c) : null;
    return fg ? PC[7] : '#000000';
  };
  let blinking = false, blinkTimer = null;
  const blinkOff = () => Math.floor(performance.now() / BLINK_HALF_PERIOD_MS) % 2 === 1;

  const paint = () => {
    const { w, h, el } = cellSize();
    const dpr = window.devicePixelRatio || 1;
    const W = Math.round(w * COLS * dpr), H = Math.round(h * ROWS * dpr);
    if (canvas.width !== W || canvas.height !== H) {
      canvas.width = W; canvas.height = H;
      canvas.style.width = `${w * COLS}px`; canvas.style.height = `${h * ROWS}px`;
    }
    canvas.style.left = `${el.offsetLeft}px`; canvas.style.top = `${el.offsetTop}px`;
    ctx.clearRect(0, 0, W, H);
    const X = (c) => Math.round(c * w * dpr), Y = (r) => Math.round(r * h * dpr);
    const buffer = terminal.buffer.active;
    const off = blinkOff();
    let anyBlink = false;
    let cell;
    for (let r = 0; r < ROWS; r++) {
      const line = buffer.getLine(buffer.viewportY + r);
      if (!line) continue;
      for (let c = 0; c < COLS; c++) {
        cell = line.getCell(c, cell);
        if (!cell) continue;
        const ch = cell.getChars();
        const blink = cell.isBlink() !== 0 && ch !== '' && ch !== ' ';
        anyBlink ||= blink;
        const block = BLOCKS[ch];
        if (!block && !(blink && off)) continue;
        const bg = colourOf(cell, false), fg = colourOf(cell, true);
        const x0 = X(c), x1 = X(c + 1), y0 = Y(r), y1 = Y(r + 1);
        ctx.fillStyle = bg;
        ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
        if (block && !(blink && off) && fg) {
          const [a, b, cc, d] = block;
          const bx0 = a === 0 ? x0 : Math.round((x0 + x1) / 2), bx1 = cc === 2 ? x1 : Math.round((x0 + x1) / 2);
          const by0 = b === 0 ? y0 : Math.round((y0 + y1) / 2), by1 = d === 2 ? y1 : Math.round((y0 + y1) / 2);
          ctx.fillStyle = fg;
          ctx.fillRect(bx0, by0, bx1 - bx0, by1 - by0);
        }
      }
    }
    if (anyBlink !== blinking) {
      blinking = anyBlink;
      if (blinking) blinkTimer = setInterval(paint, BLINK_HALF_PERIOD_MS / 4);
      else { clearInterval(blinkTimer); blinkTimer = null; }
    }
  };
  let paintQueued = false;
  const queuePaint = () => {
    if (paintQueued) return;
    paintQueued = true;
    requestAnimationFrame(() => { paintQueued = false; paint(); });
  };
  terminal.onRender(queuePaint);
  terminal.onResize(queuePaint);
  window.addEventListener('resize', () => { fit(); queuePaint(); });

  // --- the program -------------------------------------------------------
  let host = null;
  let running = false;
  let pending = 0;  // writes xterm.js has not parsed yet
  let whenWritten = null;
  const encoder = new TextEncoder();
  const type = (bytes) => { if (running) host.type(bytes); };
  let dataSeen = false;  // xterm.js turned something typed into bytes
  terminal.onData((data) => { dataSeen = true; type(encoder.encode(data)); });
  terminal.onBinary((data) => {
    dataSeen = true;
    type(Uint8Array.from(data, (ch) => ch.charCodeAt(0) & 0xff));
  });
  // Ctrl+Break, where the browser reports it, is the break: the byte of
  // Ctrl+\, which the program takes as the same.
  terminal.attachCustomKeyEventHandler((e) => {
    if (e.type === 'keydown' && (e.key === 'Cancel' || (e.code === 'Pause' && e.ctrlKey))) {
      type(Uint8Array.of(0x1c));
      e.preventDefault();
      return false;
    }
    return true;
  });

  // On-screen keyboards send some keys (or all) as input events of the text
  // area, without a keydown xterm.js can read. What xterm.js has not turned
  // into bytes by the time the event is through is taken here.
  const textarea = screen.querySelector('textarea');
  let keyKnown = false;  // the last keydown named its key
  textarea.addEventListener('keydown', (e) => { keyKnown = e.keyCode !== 229 && e.key !== 'Unidentified'; });
  textarea.addEventListener('input', (e) => {
    const known = keyKnown;
    keyKnown = false;
    if (known) return;
    dataSeen = false;
    setTimeout(() => {
      if (dataSeen) return;
      if (e.inputType === 'insertText' && e.data) type(encoder.encode(e.data.replace(/\n/g, '\r')));
      else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') type(Uint8Array.of(13));
      else if (e.inputType === 'deleteContentBackward') type(Uint8Array.of(0x7f));
      textarea.value = '';
    }, 0);
  });
  // A tap or click on the screen gives the keyboard to the program.
  screen.addEventListener('click', () => terminal.focus());
  screen.addEventListener('touchend', () => terminal.focus());

  const press = (bytes) => { type(bytes); terminal.focus(); };
  document.getElementById('key-esc').addEventListener('click', () => press(Uint8Array.of(0x1b)));
  document.getElementById('key-break').addEventListener('click', () => press(Uint8Array.of(0x1c)));

  const finish = (status) => {
    running = false;
    terminal.options.cursorBlink = false;  // nothing waits for a key now
    const publish = () => {
      whenWritten = null;
      window.kaptorina.exitStatus = status;
      restartButton.hidden = false;
      queuePaint();
    };
    if (pending === 0) publish(); else whenWritten = publish;
  };

  // The module: compiled once, from the page itself in the single file,
  // else from kaptorina.wasm next to the page (compiled while it streams in).
  const loadModule = async () => {
    const embedded = document.getElementById('kaptorina-module');
    if (embedded) {
      const text = atob(embedded.textContent.replace(/\s+/g, ''));
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return WebAssembly.compile(bytes);
    }
    if (typeof WebAssembly.compileStreaming === 'function') {
      try {
        return await WebAssembly.compileStreaming(fetch('kaptorina.wasm'));
      } catch {
        // a server that does not call it application/wasm: compiled below
      }
    }
    const response = await fetch('kaptorina.wasm');
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return WebAssembly.compile(await response.arrayBuffer());
  };

  const run = async (module) => {
    window.kaptorina.exitStatus = null;
    window.kaptorina.runs++;
    restartButton.hidden = true;
    say('');
    terminal.reset();
    terminal.options.cursorBlink = true;
    host = new KaptorinaHost({
      env: { COLORTERM: 'truecolor' },
      write: (bytes) => {
        pending++;
        terminal.write(bytes, () => { if (--pending === 0 && whenWritten) whenWritten(); });
      },
    });
    running = true;
    terminal.focus();
    let status;
    try {
      status = await host.run(module);
    } catch (e) {
      console.error(e);
      say(`kaptorina is onverwacht gestopt (${String(e && e.message || e)}).`);
      status = 70;
    }
    finish(status);
  };

  const start = async () => {
    let module;
    try {
      module = await loadModule();
    } catch (e) {
      console.error(e);
      screen.hidden = true;
      const why = String(e && e.message || e);
      say(location.protocol === 'file:'
        ? `kaptorina kon niet worden geladen (${why}). Een pagina van schijf kan haar module niet lezen: ` +
          'open het bestand kaptorina.html, of deze map via een webserver.'
        : `kaptorina kon niet worden geladen (${why}). Controleer de verbinding en laad de pagina opnieuw.`);
      return;
    }
    keys.hidden = false;
    fit();
    restartButton.addEventListener('click', () => { if (!running) run(module); });
    run(module);
  };
  start();
})();
