// A TypeScript user's program: the package's default export, its named functions and its
// namespace, compiled by tsc --strict for one module system and resolution, then run; it prints
// ok when every answer is right.
import vintrel,
{inRange, inRangeMany, isValidDate, isValidDateMany, type DateColumns,
 type DateLike} from 'vintrel';
import * as namespace from 'vintrel';

const leap: DateLike = {
    day : 29,
    month : 2,
    year : 2024
};
const march: DateLike = {
    day : 1,
    month : 3,
    year : 2024
};
const columns: DateColumns = {
    day : Int32Array.of(29, 29),
    month : Int32Array.of(2, 2),
    year : Int32Array.of(2024, 2023)
};
const answers: boolean[] = [
    vintrel.isValidDate(leap),
    isValidDate(leap),
    namespace.isValidDate(leap),
    !namespace.default.isValidDate({day : 29, month : 2, year : 2023}),
    vintrel.inRange(march, leap, leap, {allowSwap : true}),
    !inRange(march, leap, leap),
    namespace.inRange(leap, march, march),
    vintrel.isValidDateMany(columns).join() === '1,0',
    isValidDateMany(Int32Array.of(29, 2, 2023, 1, 1, 1)).join() === '0,1',
    inRangeMany(leap, march, columns).join() === '1,0',
    namespace.default.inRangeMany(Int32Array.of(1, 1, 2024), march, columns).join() === '1,0',
    isValidDateMany(columns, {out : new Uint8Array(3)}).join() === '1,0,0',
    inRangeMany(march, leap, columns, {allowSwap : true, out : new Uint8Array(2)}).join() === '1,0',
];
if (!answers.every((answer) => answer)) {
    throw new Error(`wrong answers: ${answers.join(', ')}`);
}
console.log('ok');
