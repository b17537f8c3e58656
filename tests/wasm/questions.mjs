// The sampled questions of questions.h, in JavaScript: the same seeded stream, number for number.
const FIELD_EDGES = [
    -2147483648, -1, 0, 1, 2, 11, 12, 13, 28, 29, 30, 31, 32, 255, 256, 257, 258, 65538, 2147483647
];
const YEAR_EDGES = [
    -2147483648, -400, -4, -1, 0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 2100, 2400, 2147483600,
    2147483644, 2147483647
];

export function questions(seed) {
    let state = seed >>> 0;
    const random = () => {
        state = (state + 0x6D2B79F5) >>> 0;
        let t = Math.imul(state ^ (state >>> 15), state | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return (t ^ (t >>> 14)) >>> 0;
    };
    const pick = (values) => values[random() % values.length];
    const date = () => {
        const kind = random() % 8;
        if (kind < 5) {
            const day = 1 + random() % 31;
            const month = 1 + random() % 12;
            return [day, month, kind < 3 ? 2020 + random() % 6 : pick(YEAR_EDGES)];
        }
        if (kind === 5) {
            const day = pick(FIELD_EDGES);
            const month = pick(FIELD_EDGES);
            return [day, month, pick(YEAR_EDGES)];
        }
        const day = random() | 0;
        const month = kind === 6 ? random() | 0 : 1 + random() % 12;
        return [day, month, random() | 0];
    };
    return () => {
        const start = date(), end = date(), target = date();
        return { start, end, target, flag: random() & 0xFF };
    };
}
