/* Asks whether 29 February 2024 lies within a range whose bounds were given in the wrong order,
 * once allowing the library to exchange them and once not. */
#include <vintrel.h>

#include <stdio.h>

static void print_date(Date d) {
    static const char* const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    printf("%d %s %d", (int)d.day, names[d.month - 1], (int)d.year);
}

static void ask(Date start, Date end, Date target, bool allow_swap) {
    printf("Is ");
    print_date(target);
    printf(" within ");
    print_date(start);
    printf(" to ");
    print_date(end);
    printf(", %s? ", allow_swap ? "allowing the bounds to be exchanged" : "bounds as given");
    printf("%s\n", vintrel(start, end, target, allow_swap) ? "yes" : "no");
}

int main(void) {
    const Date start = {15, 3, 2024}; /* 15 March 2024 */
    const Date end = {1, 1, 2024};    /* 1 January 2024: before start */
    const Date target = {29, 2, 2024};

    printf("Is ");
    print_date(target);
    printf(" a real date? %s\n", is_valid_date(target) ? "yes" : "no");
    ask(start, end, target, true);
    ask(start, end, target, false);
    return 0;
}
