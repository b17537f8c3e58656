"""The facts the solver is given in place of arithmetic it cannot decide in reasonable time.

For every 32-bit number x, read unsigned (lemmas.c checks each of them for all 2^32 of them):

  by100(x)  ==  by25(x) and 4 divides x
  by400(x)  ==  by25(x) and 16 divides x
  by25(x)   ==  (x * 0xC28F5C29 mod 2^32 <= 171798691)
  by25(x)   ==  ((x * 0xC28F5C29 mod 2^32) >> 27 == 0), where x < 2^31

The translator leaves a 32-bit multiplication by 0xC28F5C29 uninterpreted, as times_inverse_25;
nothing else about it is known. The lemmas are instantiated at every number the reference and
the translated code apply these functions to, which is all the solver can ever ask about them.
"""
import z3

from reference import by25, by100, by400

INVERSE_25 = 0xC28F5C29
LAST_MULTIPLE = 171798691  # floor((2^32 - 1) / 25)

times_inverse_25 = z3.Function("times_inverse_25", z3.BitVecSort(32), z3.BitVecSort(32))


def instances(terms):
    """Each lemma at each term: a list of formulas."""
    facts = []
    for x in terms:
        facts += [
            by100(x) == z3.And(by25(x), z3.Extract(1, 0, x) == 0),
            by400(x) == z3.And(by25(x), z3.Extract(3, 0, x) == 0),
            by25(x) == z3.ULE(times_inverse_25(x), LAST_MULTIPLE),
            z3.Implies(z3.Extract(31, 31, x) == 0,
                       by25(x) == (z3.LShR(times_inverse_25(x), 27) == 0)),
        ]
    return facts
