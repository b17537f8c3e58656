// The declarations as a TypeScript user meets them: compiled with tsc --strict, never run.
import vintrel, {inRange, inRangeMany, isValidDate, isValidDateMany, type DateLike} from 'vintrel';

const day: DateLike = {
    day : 29,
    month : 2,
    year : 2024
};
const yes: boolean = isValidDate(day) && inRange(day, day, day, {allowSwap : true});
const column: Uint8Array = isValidDateMany(Int32Array.of(29, 2, 2024));
const ranges: Uint8Array = inRangeMany(day, Int32Array.of(1, 1, 2025), Int32Array.of(1, 6, 2024));
const same: boolean = vintrel.inRange(day, day, day);
// @ts-expect-error: the flag is an option, never a fourth argument
inRange(day, day, day, true);
// @ts-expect-error: a date has all three fields
isValidDate({day : 1, month : 1});
// @ts-expect-error: the answers go into bytes, a Uint8Array
isValidDateMany(Int32Array.of(1, 1, 1), {out : new Int8Array(1)});
export {yes, column, ranges, same};
