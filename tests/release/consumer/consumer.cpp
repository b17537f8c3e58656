// A C++ user of the installed library: the worked example's two questions.
#include <vintrel.h>

#include <cstdio>

int main() {
    constexpr Date start{15, 3, 2024}, end{1, 1, 2024}, target{29, 2, 2024};
    std::printf("exchanged? %s\n", vintrel(start, end, target, true) ? "yes" : "no");
    std::printf("as given? %s\n", vintrel(start, end, target, false) ? "yes" : "no");
    return 0;
}
