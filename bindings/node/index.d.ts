/** A calendar date. Any field that is not an integer in the 32-bit range makes a date that does
 * not exist. */
export interface DateLike {
    day: number;
    month: number;
    year: number;
}

export interface RangeOptions {
    /** Exchange reversed bounds instead of refusing the range. */
    allowSwap?: boolean;
}

/** Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647). */
export function isValidDate(date: DateLike): boolean;

/** Whether target lies between start and end, both included, all three dates valid. */
export function inRange(start: DateLike, end: DateLike, target: DateLike, options?: RangeOptions): boolean;

/** isValidDate for each day, month, year triple: 1 or 0 for each. */
export function isValidDateMany(dates: Int32Array): Uint8Array;

/** inRange for each triple of targets; start and end are each one date or as many triples. */
export function inRangeMany(start: DateLike | Int32Array, end: DateLike | Int32Array, targets: Int32Array,
                            options?: RangeOptions): Uint8Array;

declare const vintrel: {
    isValidDate: typeof isValidDate;
    inRange: typeof inRange;
    isValidDateMany: typeof isValidDateMany;
    inRangeMany: typeof inRangeMany;
};
export default vintrel;
