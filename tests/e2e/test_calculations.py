"""Every calculation screen of the real program, checked number by number
against an independent model of its arithmetic.

The model works on exact fractions: each operation of a formula is rounded to
a 64-bit significand (half to even, with the exponent range of the 80-bit
format), each stored result once more to the nearest 32-bit float (half to
even, gradual underflow, overflow beyond the largest finite value), typed
lines are read by the lenient number reader and rounded to 32 bits, and every
value is turned into its 16-digit number text from its exact stored value.
Division by zero and a stored magnitude beyond the 32-bit range are failures:
the screen gives way to the input-error screen.

The program is run once per case with its keys on a pipe (stdin is then read
as the keyboard and the frames come out as VT bytes); the last frame, that of
the screen's pause or of the input-error screen, is replayed through
tmuxlib's TerminalModel and its rows are compared with the model's.

Cases: the worked examples of each screen, the number reader's and the number
format's examples shown through the RC screen (T = C x R with C = 1 shows a
typed value as stored), cases built near midpoints between 32-bit neighbours
so that 53-bit intermediates or constants, exact arithmetic, or reading typed
values through 64 bits would each give the other neighbour, and a seeded
random table for every screen (magnitudes 1e-30..1e30, integers, negatives,
values near the 32-bit limits and the reader's exponent limits,
cancellations, lines that are no number).

Usage: python3 test_calculations.py /path/to/kaptorina
"""

import concurrent.futures
import os
import random
import subprocess
import sys
import unittest
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import TerminalModel  # noqa: E402

BINARY = None
SEED = 20261222
RANDOM_CASES_PER_SCREEN = 450


# --- Binary floating point on exact fractions ---------------------------------

class Failure(Exception):
    """An arithmetic or input failure; .code is the error number."""

    def __init__(self, code):
        super().__init__(code)
        self.code = code


def round_bits(v, p, emin):
    """v rounded to p significant bits, half to even, with exponents below
    emin held at emin (gradual underflow). No upper exponent limit."""
    if v == 0:
        return Fraction(0)
    a = abs(v)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    e = max(e, emin)
    q = Fraction(2) ** (e - p + 1)
    n = a / q
    whole = n.numerator // n.denominator
    rest = n - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2):
        whole += 1
    r = whole * q
    return r if v > 0 else -r


FLT_MAX = (2 ** 24 - 1) * Fraction(2) ** 104
EXT_MAX = (2 ** 64 - 1) * Fraction(2) ** (16383 - 63)


def ext(v):
    """One operation's result in the 64-bit-significand format."""
    r = round_bits(v, 64, -16382)
    if abs(r) > EXT_MAX:  # cannot happen with 32-bit operands; guards the model
        raise Failure(6)
    return r


def dbl(v):
    """The same in the 53-bit format (used only to build discriminating cases)."""
    return round_bits(v, 53, -1022)


def store(v):
    """A value stored into a 32-bit variable."""
    r = round_bits(v, 24, -126)
    if abs(r) > FLT_MAX:
        raise Failure(6)
    return r


class Arith:
    """The operations of a formula, each rounded by `rnd`."""

    def __init__(self, rnd=ext):
        self.rnd = rnd

    def mul(self, a, b):
        return self.rnd(a * b)

    def add(self, a, b):
        return self.rnd(a + b)

    def div(self, a, b):
        if b == 0:
            raise Failure(11)
        return self.rnd(Fraction(a) / b)

    def const(self, text):
        return self.rnd(Fraction(text))


# --- The number reader -------------------------------------------------------

def parse_number(line):
    """The exact value of a typed line (0 when it holds no number)."""
    i = 0
    while i < len(line) and line[i] in " \t\n":
        i += 1
    if i < len(line) and line[i] == "&":
        return Fraction(_parse_radix(line, i + 1))
    negative = False
    if i < len(line) and line[i] in "+-":
        negative = line[i] == "-"
        i += 1
    digits = ""
    while i < len(line) and line[i].isdigit():
        digits += line[i]
        i += 1
    fraction_digits = 0
    if i < len(line) and line[i] == ".":
        i += 1
        while i < len(line) and line[i].isdigit():
            digits += line[i]
            fraction_digits += 1
            i += 1
    exponent = 0
    if i < len(line) and line[i] in "EeDd":
        i += 1
        exp_negative = False
        if i < len(line) and line[i] in "+-":
            exp_negative = line[i] == "-"
            i += 1
        exp_digits = ""
        while i < len(line) and line[i].isdigit():
            exp_digits += line[i]
            i += 1
        if not exp_digits or int(exp_digits) > 324:
            return Fraction(0)
        exponent = -int(exp_digits) if exp_negative else int(exp_digits)
    if not digits or len(digits) > 18:
        return Fraction(0)
    t = exponent - fraction_digits
    if not -306 <= t <= 306:
        return Fraction(0)
    v = int(digits) * Fraction(10) ** t
    return -v if negative else v


def _parse_radix(line, i):
    base = 8
    if i < len(line) and line[i] in "HhOoQqBb":
        base = {"h": 16, "o": 8, "q": 8, "b": 2}[line[i].lower()]
        i += 1
    value = 0
    count = 0
    while i < len(line):
        try:
            d = int(line[i], 16)
        except ValueError:
            break
        if d >= base:
            break
        value = value * base + d
        if value > 65535:
            return 0
        count += 1
        i += 1
    if count == 0:
        return 0
    return value - 65536 if value >= 32768 else value


def typed_value(line, via_ext=False):
    """The 32-bit value that a typed line gives, or Failure(6): the exact
    value read is rounded once, straight to 32 bits. (via_ext: through the
    64-bit format first, which differs at rare near-ties; used to show that
    the program does not do that.)"""
    v = parse_number(line[:255])  # the line editor keeps 255 codes
    return store(ext(v) if via_ext else v)


# --- The number text ---------------------------------------------------------

def number_text(v):
    """The 16-digit display form of the exact value v."""
    v = Fraction(v)
    if v == 0:
        return " 0 "
    sign = "-" if v < 0 else " "
    a = abs(v)
    if a.denominator == 1 and a < 10 ** 16:
        digits, x = str(a.numerator), 0
    else:
        lg = len(str(a.numerator)) - len(str(a.denominator)) - 1
        while Fraction(10) ** lg > a:
            lg -= 1
        while Fraction(10) ** (lg + 1) <= a:
            lg += 1
        x = lg - 15
        y = a / Fraction(10) ** x
        whole = y.numerator // y.denominator
        rest = y - whole
        if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2):
            whole += 1
        digits = str(whole)
    n = len(digits)

    def exponent_form(value, exp_sign):
        return digits[0] + ("." + digits[1:] if n > 1 else "") + "E" + exp_sign + "%03d" % value

    if x == 0:
        body = digits
    elif x > 0:
        body = digits + "0" * x if n + x <= 16 else exponent_form(n - 1 + x, "+")
    else:
        f = -x
        if f > 16:
            body = exponent_form(f - n + 1, "-")
        elif f < n:
            body = digits[:n - f] + "." + digits[n - f:]
        else:
            body = "." + "0" * (f - n) + digits
    if "." in body:
        start = body.index(".") + 1
        end = start
        while end < len(body) and body[end].isdigit():
            end += 1
        run = body[start:end].rstrip("0")
        body = body[:start] + run + body[end:] if run else body[:start - 1] + body[end:]
    return sign + body + " "


# --- The screens -------------------------------------------------------------
# Each compute function takes the stored typed values and an Arith, and
# returns the result rows as (label, value or None, unit), or raises Failure
# at the first failing statement.

def _row(label, value=None, unit=""):
    return (label, value, unit)


def render(rows):
    return [(label + ("" if value is None else number_text(value)) + unit).rstrip()
            for label, value, unit in rows]


def power(v, ar):
    r, u = v
    i = store(ar.div(u, r))
    p = store(ar.mul(r, ar.mul(i, i)))
    return [_row(" De stroom door de weerstand is ", i, " Ampere"),
            _row("Het vermogen dat wordt ontwikkeld in de weerstand"),
            _row("is ", p, " Watt")]


def series_resistors(v, ar):
    r1, r2, u = v
    rt = store(ar.add(r2, r1))
    i = store(ar.div(u, rt))
    u2 = store(ar.mul(r2, i))
    u1 = store(ar.mul(r1, i))
    p1 = store(ar.mul(r1, ar.mul(i, i)))
    p2 = store(ar.mul(r2, ar.mul(i, i)))
    return [_row("De totale weerstand is: ", rt, "Ω"),
            _row("De totale stroom is: ", i, " Ampére"),
            _row("De spanning over R1 is: ", u1, " Volt"),
            _row("De spanning over R2 is: ", u2, " Volt"),
            _row("Vermogensdissipatie in R1 is: ", p1, " Watt"),
            _row("vermogensdissipatie in R2 is: ", p2, " Watt")]


def parallel_resistors(v, ar):
    u, r1, r2 = v
    q2 = ar.div(1, r2)
    q1 = ar.div(1, r1)
    g = store(ar.add(q2, q1))
    rt = store(ar.div(1, g))
    i = store(ar.div(u, rt))
    i1 = store(ar.div(u, r1))
    i2 = store(ar.div(u, r2))
    p1 = store(ar.mul(r1, ar.mul(i1, i1)))
    p2 = store(ar.mul(r2, ar.mul(i2, i2)))
    return [_row("Totale weerstand is: ", rt, " Ω"),
            _row("totale stroom is: ", i, " Ampère"),
            _row("stroom door R1 is: ", i1, " Ampère"),
            _row("stroom door R2 is: ", i2, " Ampère"),
            _row("Vermogensdissipatie R1 is: ", p1, " Watt"),
            _row("Vermogensdissipatie R2 is: ", p2, " Watt")]


def series_capacitors(v, ar):
    c1, c2 = v
    total = ar.add(c2, c1)
    product = ar.mul(c2, c1)
    ct = store(ar.div(product, total))
    return [_row("De totale capaciteit is: ", ct)]


def capacitive_reactance(v, ar):
    f, c = v
    xc = store(ar.div(1, ar.mul(ar.mul(ar.mul(ar.const("3.1415"), 2), f), c)))
    return [_row("De reactantie bij ingevoerde waarden is: ", xc)]


def rc_time(v, ar):
    r, c = v
    t = store(ar.mul(c, r))
    return [_row("tijdconstante is: ", t, " seconden")]


def air_coil(v, ar):
    length, d, n = v
    divisor = ar.mul(ar.add(ar.mul(length, 3), d), 36)
    dividend = ar.mul(ar.mul(n, n), ar.mul(d, d))
    inductance = store(ar.div(dividend, divisor))
    return [_row("Zelfinductie is ", inductance, " µH")]


def inductive_reactance(v, ar):
    f, l_ = v
    xl = store(ar.mul(ar.mul(ar.mul(ar.const("3.14159"), 2), f), l_))
    return [_row("Reactantie in Ω is: ", xl)]


# name: (keys from the title screen to the screen, prompts, compute)
# In a pipe every key is typed ahead, so the key that each menu discards when
# it is drawn ("z") has to be sent as well.
SCREENS = {
    "resistor power": ("xz1z2", ["wat is de waarde v/d weerstand in Ω ? ",
                                 "wat is de spanning over de weerstand in Volt ? "], power),
    "resistors in series": ("xz1z3", ["Waarde weerstand R1 ? ", "Waarde weerstand R2 ? ",
                                      "Spanning U ? "], series_resistors),
    "resistors in parallel": ("xz1z4", ["Wat is de spanning over de schakeling ? ",
                                        "wat is de waarde van R1 ? ", "wat is de waarde van R2 ? "],
                              parallel_resistors),
    "capacitors in series": ("xz2z1", ["Waarde C1: ", "Waarde C2: "], series_capacitors),
    "capacitive reactance": ("xz2z2", ["Frequentie in Herz: ", "Condensatorwaarde in Farad: ? "],
                             capacitive_reactance),
    "rc time": ("xz2z3", ["waarde R: ", "waarde C: "], rc_time),
    "air coil": ("xz3z1", ["Lengte v/d spoel in cm: ", "Wikkeldiameter in cm: ",
                           "Totaal aantal windingen: "], air_coil),
    "inductive reactance": ("xz3z2", ["Frequentie: ", "Waarde spoel: "], inductive_reactance),
}

ERROR = "input-error screen"


def expected(screen, lines):
    """(keys to send, result rows as tuples or ERROR). Typing stops after a
    typed value that fails, since the program leaves the screen there."""
    prefix, prompts, compute = SCREENS[screen]
    keys = prefix
    values = []
    try:
        for line in lines:
            keys += line + "\r"
            values.append(typed_value(line))
        return keys, compute(values, Arith())
    except Failure:
        return keys, ERROR


# --- Running the program -----------------------------------------------------

def run_keys(keys):
    """The rows of the last frame after `keys`, trailing blanks removed."""
    out = subprocess.run([BINARY], input=keys.encode("latin-1"), capture_output=True, timeout=20)
    model = TerminalModel(80, 25)
    model.feed(out.stdout)
    return ["".join(ch for ch, _ in row).rstrip() for row in model.grid]


ERROR_GLYPHS = "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"


def observed(rows, labels):
    """ERROR for the input-error screen; otherwise the rows from the first
    one that starts with labels[0], as many as there are labels (None when
    no row does)."""
    if rows[0] == ERROR_GLYPHS and " FOUTE INVOER......PROBEER OPNIEUW" in rows:
        return ERROR
    for k, row in enumerate(rows):
        if row.startswith(labels[0]):
            return rows[k:k + len(labels)]
    return None


def check_cases(cases):
    """Runs (screen, lines) cases in parallel; returns the mismatches as text."""
    def one(case):
        screen, lines = case
        labels = [label for label, _, _ in SCREENS[screen][2]([Fraction(1)] * len(lines), Arith())]
        keys, outcome = expected(screen, lines)
        want = outcome if outcome == ERROR else render(outcome)
        rows = run_keys(keys)
        got = observed(rows, labels)
        if got == want:
            return None
        if got is None:
            got = "neither results nor the input-error screen: %r" % [r for r in rows if r][-4:]
        return "%s %r:\n    expected %r\n    got      %r" % (screen, lines, want, got)

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(16, (os.cpu_count() or 2) * 2)) as pool:
        return [r for r in pool.map(one, cases) if r]


class CalculationTest(unittest.TestCase):
    def assert_cases(self, cases):
        mismatches = check_cases(cases)
        self.assertEqual(mismatches, [], "\n%d of %d cases differ:\n%s"
                         % (len(mismatches), len(cases), "\n".join(mismatches[:25])))

    def assert_examples(self, screen, examples):
        """Examples with the numbers each screen is known to show; the model
        has to give them as well, which anchors it for the random table."""
        for lines, texts in examples:
            _, outcome = expected(screen, lines)
            if texts == ERROR:
                self.assertEqual(outcome, ERROR, lines)
            else:
                numbers = [number_text(v) for _, v, _ in outcome if v is not None]
                self.assertEqual(numbers, [t + " " if t.startswith("-") else " " + t + " " for t in texts],
                                 lines)
        self.assert_cases([(screen, lines) for lines, _ in examples])


# --- Worked examples ---------------------------------------------------------

class WorkedExamples(CalculationTest):
    def test_resistor_power(self):
        self.assert_examples("resistor power", [
            (["100", "10"], [".1000000014901161", "1"]),
            (["100", "0"], ["0", "0"]),
            (["-100", "10"], ["-.1000000014901161", "-1"]),
            (["0", "10"], ERROR),
            (["", "10"], ERROR),
            (["abc", "10"], ERROR),
            (["0", "0"], ERROR),
        ])

    def test_resistors_in_series(self):
        self.assert_examples("resistors in series", [
            (["100", "200", "30"], ["300", ".1000000014901161", "10", "20", "1", "2"]),
            (["0", "50", "10"], ["50", ".2000000029802322", "0", "10", "0", "2"]),
            (["0", "0", "10"], ERROR),
            (["0", "0", "0"], ERROR),
            (["100", "-100", "10"], ERROR),
        ])

    def test_resistors_in_parallel(self):
        self.assert_examples("resistors in parallel", [
            (["12", "6", "3"], ["2", "6", "2", "4", "24", "48"]),
            (["10", "10", "10"], ["5", "2", "1", "1", "10", "10"]),
            (["10", "0", "5"], ERROR),
            (["10", "5", ""], ERROR),
            (["10", "100", "-100"], ERROR),
        ])

    def test_capacitors_in_series(self):
        self.assert_examples("capacitors in series", [
            (["10", "10"], ["5"]),
            (["1", "1"], [".5"]),
            (["0", "5"], ["0"]),
            (["100", "47"], ["31.9727897644043"]),
            (["-10", "-10"], ["-5"]),
            (["0", "0"], ERROR),
            (["10", "-10"], ERROR),
            (["x", "y"], ERROR),
            (["1e35", "-1.000001e35"], ERROR),
        ])

    def test_capacitive_reactance(self):
        self.assert_examples("capacitive reactance", [
            (["50", "10e-6"], ["318.3192749023438"]),
            (["1000", "1e-6"], ["159.1596374511719"]),
            (["-50", "10e-6"], ["-318.3192749023438"]),
            (["0", "1e-6"], ERROR),
            (["50", "0"], ERROR),
            (["50", "uF"], ERROR),
        ])

    def test_rc_time(self):
        self.assert_examples("rc time", [
            (["1e3", "1e-6"], ["1.000000047497451E-003"]),
            (["10000", "100e-6"], ["1"]),
            (["0", "1e-6"], ["0"]),
            (["-1000", "1e-6"], ["-1.000000047497451E-003"]),
            (["1e30", "1e30"], ERROR),
        ])

    def test_air_coil(self):
        self.assert_examples("air coil", [
            (["10", "2", "100"], ["34.72222137451172"]),
            (["5", "1", "50"], ["4.340277671813965"]),
            (["10", "2", "0"], ["0"]),
            (["0", "0", "100"], ERROR),
            (["1", "-3", "100"], ERROR),
            (["a", "b", "100"], ERROR),
            (["1", "1e20", "1e20"], ERROR),
        ])

    def test_inductive_reactance(self):
        self.assert_examples("inductive reactance", [
            (["50", "1"], ["314.1589965820312"]),
            (["1000", "0.01"], ["62.8317985534668"]),
            (["0", "1"], ["0"]),
            (["50", "0"], ["0"]),
            (["-50", "1"], ["-314.1589965820312"]),
        ])


# --- Typed values and number texts, shown through the RC screen -------------

class TypedValuesAndNumberTexts(CalculationTest):
    def test_number_texts(self):
        # (typed line whose 32-bit value is shown, its number text)
        table = [
            ("0", " 0 "), ("-0", " 0 "), ("1", " 1 "), ("-1", "-1 "), ("0.5", " .5 "), ("-0.5", "-.5 "),
            (".333333343267440796", " .3333333432674408 "), (".666666686534881592", " .6666666865348816 "),
            ("0.1", " .1000000014901161 "), ("3.33333325386047363", " 3.333333253860474 "),
            ("3.14159", " 3.141590118408203 "), ("100", " 100 "), ("123.5", " 123.5 "),
            ("1234567", " 1234567 "), ("12345678", " 12345678 "), ("1E10", " 10000000000 "),
            ("1E-3", " 1.000000047497451E-003 "), ("0.0625", " 6.25E-002 "),
            ("2.5E-7", " 2.499999993688107E-007 "), ("-2.5E-7", "-2.499999993688107E-007 "),
            ("1E16", " 1.000000027256422E+016 "), ("3.4E+38", " 3.399999952144364E+038 "),
            ("1000.0001220703125", " 1000.000122070312 "), ("16777215", " 16777215 "),
            ("1E15", " 999999986991104 "), ("4503599627370496", " 4503599627370496 "),
            ("9.99999940395355225e-2", " 9.999999403953552E-002 "),
        ]
        for line, text in table:
            self.assertEqual(number_text(typed_value(line)), text, line)
        self.assert_cases([("rc time", [line, "1"]) for line, _ in table])

    def test_number_texts_of_random_32_bit_values(self):
        # Values from every binade, subnormals included, and values whose
        # exact decimal form has 17 significant digits ending in 5, where
        # the 16-digit text is a tie that goes to the even digit.
        rng = random.Random(SEED)
        values = []
        for _ in range(300):
            bits = rng.randrange(1, 0xFF << 23)
            value = Fraction(((bits & 0x7FFFFF) | (0x800000 if bits >> 23 else 0)),
                             2 ** 23) * Fraction(2) ** (max(bits >> 23, 1) - 127)
            values.append(value if rng.random() < 0.8 else -value)
        while len(values) < 360:
            value = Fraction(rng.randrange(2 ** 23, 2 ** 24), 2 ** 23) * Fraction(2) ** rng.randint(-30, 30)
            digits = str(value.numerator * 10 ** 200 // value.denominator).rstrip("0")
            if len(digits) == 17 and digits.endswith("5"):
                values.append(value)
        values += [store(Fraction(10) ** 16) - Fraction(2) ** 30, store(Fraction(10) ** 16),
                   Fraction(2) ** 23 - Fraction(1, 2), Fraction(2) ** 23 + 1, store(Fraction(1, 10)),
                   store(Fraction(1, 10)) - Fraction(2) ** -27, Fraction(2) ** -149, FLT_MAX]
        lines = [_exact_decimal(v) for v in values]
        self.assert_cases([("rc time", [line, "1"]) for line in lines])

    def test_typed_lines(self):
        # (typed line, the value it gives, or ERROR for a typed overflow)
        table = [
            ("", 0), ("   42", 42), ("\t42", 42), ("42abc", 42), ("abc", 0), ("1,5", 1), ("1.5", 1.5),
            (".5", 0.5), ("-.5", -0.5), ("+3", 3), ("- 3", 0), ("1.2.3", "1.2"), ("1 000", 1),
            ("1e-6", "1e-6"), ("10e-6", "1e-5"), ("1D3", 1000), ("1d3", 1000), ("5E", 0), ("2E+", 0),
            ("5Ex", 0), ("1.E2", 100), ("123456789012345678", 123456789012345678),
            ("0.000000000000000001", 0), ("1e-306", "1e-306"), ("1e0000003", 1000),
            ("3.4028235E38", FLT_MAX), ("3.5E38", ERROR), ("1E306", ERROR), ("1E307", 0), ("1E-50", 0),
            ("-5E38", ERROR), ("1E39", ERROR), ("1e325", 0), ("1e-324", 0),
            ("340282356779733661e21", FLT_MAX), ("340282356779733662e21", ERROR),
            ("&H1F", 31), ("&h1f", 31), ("&HFFFF", -1), ("&H8000", -32768), ("&H10000", 0),
            ("&O17", 15), ("&Q17", 15), ("&17", 15), ("&B101", 5), ("&9", 0), ("-&H10", 0),
            ("&", 0), ("&H", 0), ("&HG", 0), ("&18", 1), ("  &B11x", 3),
            ("1e00000000000000000000005", 100000), ("0000000000000000001", 0), ("+.5e+1", 5),
            (".e5", 0), ("5.e", 0), ("0e306", 0), ("0e400", 0), ("123456789012345678e-306", 0),
            ("12345678901234567.8e-10", "1234567.89012345678"), ("-1E+306", ERROR), ("1e-45", "1e-45"),
            ("10e306", ERROR), ("0.01e308", ERROR), ("0.01e309", 0), ("1000e304", ERROR), ("1e324", 0),
            (" " * 100 + "42", 42), ("7" + "x" * 200, 7), (" " * 254 + "12", 1),
            ("9" * 18 + "e-18", "0.999999999999999999"),
        ]
        for line, value in table:
            if value == ERROR:
                self.assertRaises(Failure, typed_value, line)
            else:
                self.assertEqual(typed_value(line), store(Fraction(value)), line)
        self.assert_cases([("rc time", [line, "1"]) for line, _ in table])

    def test_typed_values_are_rounded_once(self):
        # Each line lies within 2^-64 of a midpoint between two 32-bit
        # neighbours: read into 64 bits first, it would become the midpoint
        # and go to the even neighbour, the other side.
        lines = ["569416480011516752e-32", "289807330910996086e-27", "262620611021779915e-28",
                 "935340184211180814e-30", "797353182767886167e-35", "257144904480810510e-23"]
        for line in lines:
            self.assertNotEqual(typed_value(line), typed_value(line, via_ext=True), line)
        self.assert_cases([("rc time", [line, "1"]) for line in lines])

    def test_tiny_values_underflow_gradually(self):
        # Below the normal range a value keeps its subnormal 32-bit value
        # (1e-40 typed or computed as 1e-20 x 1e-20); below the smallest
        # subnormal it is 0 (1e-30 x 1e-20).
        self.assert_cases([("rc time", ["1e-40", "1"]), ("rc time", ["1e-20", "1e-20"]),
                           ("rc time", ["1e-45", "1"]), ("rc time", ["1e-30", "1e-20"]),
                           ("rc time", ["1.17549435e-38", "0.5"])])


# --- Cases that tell a 64-bit significand from a 53-bit one ------------------

def _first_multiplier(a, m, lo, hi):
    """The least x >= 0 with lo <= (a * x) mod m <= hi (0 <= lo <= hi < m),
    or None."""
    a %= m
    if lo == 0:
        return 0
    if a == 0:
        return None
    k = (lo + a - 1) // a
    if a * k <= hi:
        return k
    y = _first_multiplier(m % a, a, (-hi) % a, (-lo) % a)
    if y is None:
        return None
    x = (lo + m * y + a - 1) // a
    return x if a * x - m * y <= hi else None


def _power_cases(count, rng):
    """(R, U) lines for the power screen where the exact R x I x I lies
    2^-40..2^-30 of a 32-bit step off a midpoint between two 32-bit
    neighbours, so that P = R x (I x I) through 53-bit intermediates rounds
    to the other neighbour than through 64-bit ones."""
    cases = []
    while len(cases) < count:
        i_int = rng.randrange(2 ** 23, 2 ** 24) | 1
        j = i_int * i_int                        # 47 or 48 bits
        top = j.bit_length() + 24                # bits of R x J with R of 24 bits
        cut = top - 24                           # the bits that 32-bit rounding drops
        half = 2 ** (cut - 1)
        if rng.random() < 0.5:
            lo, hi = half + 2 ** (cut - 40), half + 2 ** (cut - 30)
        else:
            lo, hi = half - 2 ** (cut - 30), half - 2 ** (cut - 40)
        base = 2 ** 23 * j
        lo, hi = (lo - base) % 2 ** cut, (hi - base) % 2 ** cut
        if lo > hi:
            continue
        y = _first_multiplier(j, 2 ** cut, lo, hi)
        if y is None or y >= 2 ** 23:
            continue
        r_int = 2 ** 23 + y
        if (r_int * j).bit_length() != top:
            continue
        # I = i_int * 2^-24 is the current, R = r_int * 2^-20; U is the
        # 32-bit value of I x R, kept only if U / R gives back exactly I.
        i_val = Fraction(i_int, 2 ** 24)
        r_val = Fraction(r_int, 2 ** 20)
        u_val = store(i_val * r_val)
        if store(ext(u_val / r_val)) != i_val:
            continue
        if store(ext(r_val * ext(i_val * i_val))) == store(dbl(r_val * dbl(i_val * i_val))):
            continue
        cases.append(("resistor power", [_exact_decimal(r_val), _exact_decimal(u_val)]))
    return cases


def _exact_decimal(v):
    """A typed line of at most 18 digits that reads back as the 32-bit value v."""
    for digits in range(9, 19):
        text = "%.*e" % (digits - 1, float(v))
        if typed_value(text) == v:
            return text
    raise AssertionError(v)


def _air_coil_cases(ns, length):
    """(l, D, N) lines for the air coil with D = 1 and N = 6n, n odd: L is
    n^2 / (1 + 3l), and n^2 is an odd 25-bit whole number, a midpoint
    between two 32-bit neighbours; a tiny negative l puts the exact L just
    above that midpoint."""
    return [("air coil", [_exact_decimal(length), "1", str(6 * n)]) for n in ns]


class IntermediatePrecision(CalculationTest):
    def test_power_needs_more_than_53_bits(self):
        self.assert_cases(_power_cases(12, random.Random(SEED)))

    def test_constants_of_pi_carry_64_bits(self):
        # (f, L or C): a 32-bit result that 3.14159 or 3.1415 taken with 53
        # bits would move to the neighbouring value. Found by searching for
        # products ((k x 2) x f) x L, and quotients 1 / that, which fall
        # between the two roundings of k.
        inductive = [("5.09499573e+02", "1.75788486e+00"), ("5.82212646e+03", "1.82104146e+00"),
                     ("6.37200127e+01", "1.81420255e+00"), ("1.12096619e+03", "1.39424074e+00"),
                     ("1.48538513e+02", "1.25006092e+00"), ("2.07268359e+03", "1.39511585e+00")]
        capacitive = [("1.35814520e+07", "1.37367166e-11"), ("1.51395680e+07", "1.45297099e-11"),
                      ("1.47253480e+07", "1.36382754e-11"), ("1.50570930e+07", "1.21652671e-11"),
                      ("1.56702440e+07", "1.45507816e-11"), ("1.34513470e+07", "1.19062754e-11")]
        for screen, table in [("inductive reactance", inductive), ("capacitive reactance", capacitive)]:
            compute = SCREENS[screen][2]
            short = Arith()
            short.const = lambda text: dbl(Fraction(text))
            for lines in table:
                values = [typed_value(line) for line in lines]
                self.assertNotEqual(compute(values, Arith()), compute(values, short), lines)
            self.assert_cases([(screen, list(lines)) for lines in table])

    def test_air_coil_divisor_is_rounded_to_64_bits(self):
        # l = -2^-62: 1 + 3l is held exactly with 64 bits, L rounds up to
        # n^2 + 1; 53 bits would give the divisor 1 and the even n^2 - 1.
        # l = -2^-67: 64 bits give the divisor 1 too, so L is the tie n^2 and
        # goes to the even n^2 - 1, where exact arithmetic gives n^2 + 1.
        for length, over in [(Fraction(-1, 2 ** 62), 1), (Fraction(-1, 2 ** 67), -1)]:
            cases = _air_coil_cases([4097, 4099, 5001, 5791], length)
            for _, (l_line, d_line, n_line) in cases:
                n2 = (int(n_line) // 6) ** 2
                _, rows = expected("air coil", [l_line, d_line, n_line])
                self.assertEqual(rows[0][1], n2 + over, (l_line, n_line))
            self.assert_cases(cases)


# --- The random table --------------------------------------------------------

def _mantissa(rng, max_digits=9):
    n = rng.randint(1, max_digits)
    digits = str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(n - 1))
    point = rng.randint(0, n)
    if point == n:
        return digits
    return digits[:point] + "." + digits[point:]


def random_line(rng):
    kind = rng.random()
    sign = "-" if rng.random() < 0.25 else ""
    if kind < 0.40:
        return sign + _mantissa(rng) + rng.choice("eEdD") + str(rng.randint(-30, 30))
    if kind < 0.55:
        return sign + str(rng.choice([rng.randint(0, 9), rng.randint(0, 1000), rng.randint(0, 10 ** 7)]))
    if kind < 0.65:
        return sign + _mantissa(rng)
    if kind < 0.75:
        return sign + _mantissa(rng) + "e" + rng.choice(["", "+", "-"]) + str(rng.randint(30, 38))
    if kind < 0.82:
        return sign + _mantissa(rng) + "e-" + str(rng.randint(30, 46))
    if kind < 0.88:
        return sign + rng.choice(["3.4028234e38", "3.4028235e38", "3.40282356779733661e38",
                                  "3.40282356779733662e38", "3.4028236e38", "3.5e38", "1e39",
                                  "1.17549435e-38", "1.4e-45", "7e-46", "1e-40", "16777217",
                                  "8388609", "0.1", "0.2", "0.3"])
    if kind < 0.92:
        return sign + _mantissa(rng, 18) + "e" + str(rng.randint(-25, 15))
    if kind < 0.94:
        # around the limits of the decimal exponent (fraction digits count)
        return sign + _mantissa(rng, 6) + "e" + str(rng.choice([1, -1]) * rng.randint(300, 330))
    if kind < 0.97:
        return rng.choice(["", "0", "-0", "0.000", "abc", " ", "e5", ".", "-", "1e", "&H7FFF",
                           "&B101", "&17", "1,5", " 7"])
    return sign + "0." + "0" * rng.randint(0, 8) + _mantissa(rng, 6).replace(".", "")


def random_case(screen, rng):
    n = len(SCREENS[screen][1])
    lines = [random_line(rng) for _ in range(n)]
    shape = rng.random()
    # Shapes that reach the divisions by zero, cancellations and overflows
    # more often than independent values would.
    if screen in ("resistors in series", "capacitors in series") and shape < 0.1:
        lines[1] = _negated(lines[0])
    elif screen in ("resistors in series", "capacitors in series") and shape < 0.2:
        # nearly cancelling: a tiny sum, a huge quotient
        first = parse_number(lines[0])
        if abs(first) < 10 ** 300:
            lines[1] = "%.16e" % float(-first * (1 + Fraction(rng.choice([1, -1, 3]), 10 ** rng.randint(5, 8))))
    elif screen == "resistors in parallel" and shape < 0.15:
        lines[2] = _negated(lines[1])
    elif screen == "air coil" and shape < 0.2:
        length = Fraction(rng.randint(-999, 999), 10 ** rng.randint(0, 3))
        lines[0] = _decimal(length)
        lines[1] = _decimal(-3 * length + rng.choice([0, 0, Fraction(1, 10 ** 6), Fraction(-1, 10 ** 3)]))
    elif shape < 0.25:
        lines[rng.randrange(n)] = rng.choice(["0", "", "1e-30", "1e30", "3e38"])
    return screen, lines


def _negated(line):
    line = line.strip()
    return line[1:] if line.startswith("-") else "-" + line


def _decimal(v):
    s = "-" if v < 0 else ""
    v = abs(v)
    whole, rest = divmod(v.numerator, v.denominator)
    frac = ""
    while rest and len(frac) < 12:
        rest *= 10
        frac += str(rest // v.denominator)
        rest %= v.denominator
    return s + str(whole) + ("." + frac if frac else "")


class RandomTable(CalculationTest):
    def run_screen(self, screen, salt):
        rng = random.Random("%d/%d" % (SEED, salt))
        self.assert_cases([random_case(screen, rng) for _ in range(RANDOM_CASES_PER_SCREEN)])

    def test_resistor_power(self):
        self.run_screen("resistor power", 1)

    def test_resistors_in_series(self):
        self.run_screen("resistors in series", 2)

    def test_resistors_in_parallel(self):
        self.run_screen("resistors in parallel", 3)

    def test_capacitors_in_series(self):
        self.run_screen("capacitors in series", 4)

    def test_capacitive_reactance(self):
        self.run_screen("capacitive reactance", 5)

    def test_rc_time(self):
        self.run_screen("rc time", 6)

    def test_air_coil(self):
        self.run_screen("air coil", 7)

    def test_inductive_reactance(self):
        self.run_screen("inductive reactance", 8)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_calculations.py /path/to/kaptorina")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
