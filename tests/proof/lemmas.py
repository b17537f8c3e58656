"""The facts the solver is given in place of arithmetic it cannot decide in reasonable time.

Compilers test divisibility by 25, 100 and 400 with products that a solver, bit by bit, cannot
relate to division in reasonable time: a multiply by the inverse of 25 (inv, 0xC28F5C29), then a
compare, a shift or a rotate; or the quotient by 25, 100 or 400 from a 64-bit multiply by the
reciprocal of 100 (rec, 0x51EB851F, that is ceil(2^37 / 100)) and a right shift, then a multiply
back and a subtraction. The translators leave these two products uninterpreted, as
times_inverse_25 and times_reciprocal_100, and the solver knows of them only what follows.

For every 32-bit number x, read unsigned (lemmas.c checks each of them for all 2^32 of them):

  by100(x)  ==  by25(x) and 4 divides x
  by400(x)  ==  by25(x) and 16 divides x
  by25(x)   ==  (x * inv mod 2^32 <= 171798691)
  by25(x)   ==  ((x * inv mod 2^32) >> 27 == 0), where x < 2^31
  25 * (x * inv mod 2^32) mod 2^32  ==  x

and with q the quotient (x * rec) >> s, as a 64-bit product, for d and s 25 and 35, 100 and 37,
400 and 39: q is below 2^32, x - d * q is the remainder of x by d (counted, in lemmas.c), so
d * q <= x < d * q + d, and d divides x exactly when d * q == x.

The lemmas are instantiated at every number the reference and the translated code apply these
functions to, which is all the solver can ever ask about them.
"""
import z3

from reference import by25, by100, by400

INVERSE_25 = 0xC28F5C29
LAST_MULTIPLE = 171798691  # floor((2^32 - 1) / 25)
RECIPROCAL_100 = 0x51EB851F  # ceil(2^37 / 100)
QUOTIENTS = ((25, 35, by25), (100, 37, by100), (400, 39, by400))  # divisor, shift, predicate

times_inverse_25 = z3.Function("times_inverse_25", z3.BitVecSort(32), z3.BitVecSort(32))
times_reciprocal_100 = z3.Function("times_reciprocal_100", z3.BitVecSort(32), z3.BitVecSort(64))


def _constant(value):
    value = z3.simplify(value)
    return value.as_long() if z3.is_bv_value(value) else None


def product(x, y):
    """The uninterpreted application for x * y when it is one of the two products, else None."""
    for a, b in ((x, y), (y, x)):
        if x.size() == 32 and _constant(a) == INVERSE_25:
            return times_inverse_25(z3.simplify(b))
        if x.size() == 64 and _constant(a) == RECIPROCAL_100 and \
                _constant(z3.Extract(63, 32, b)) == 0:
            return times_reciprocal_100(z3.simplify(z3.Extract(31, 0, b)))
    return None


def interpretation(application):
    """The product an application stands for, as the machine computes it."""
    x = application.arg(0)
    if application.decl().eq(times_inverse_25):
        return x * INVERSE_25
    return z3.ZeroExt(32, x) * RECIPROCAL_100


def interpreted(applications):
    """Each application equal to its product: the multiplies interpreted."""
    return [a == interpretation(a) for a in applications]


def instances(terms, applications=()):
    """Each lemma at each term, and the quotients' at each application of times_reciprocal_100:
    a list of formulas."""
    facts = []
    for x in terms:
        facts += [
            by100(x) == z3.And(by25(x), z3.Extract(1, 0, x) == 0),
            by400(x) == z3.And(by25(x), z3.Extract(3, 0, x) == 0),
            by25(x) == z3.ULE(times_inverse_25(x), LAST_MULTIPLE),
            z3.Implies(z3.Extract(31, 31, x) == 0,
                       by25(x) == (z3.LShR(times_inverse_25(x), 27) == 0)),
            times_inverse_25(x) * 25 == x,
        ]
    for application in applications:
        if not application.decl().eq(times_reciprocal_100):
            continue
        x = z3.ZeroExt(32, application.arg(0))
        for divisor, shift, divides in QUOTIENTS:
            quotient = z3.LShR(application, shift)
            facts += [z3.Extract(63, 32, quotient) == 0, z3.ULE(quotient * divisor, x),
                      z3.ULT(x - quotient * divisor, divisor),
                      divides(application.arg(0)) == (quotient * divisor == x)]
    return facts
