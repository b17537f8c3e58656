/** A calendar date. Any field that is not an integer in the 32-bit range makes a date that does
 * not exist. */
export interface DateLike {
    day: number;
    month: number;
    year: number;
}

/** Dates as three columns of equal length: the days, the months and the years. */
export interface DateColumns {
    day: Int32Array;
    month: Int32Array;
    year: Int32Array;
}

/** Dates in one call: an Int32Array of day, month, year triples, or columns. */
export type Dates = Int32Array | DateColumns;

export interface RangeOptions {
    /** Exchange reversed bounds instead of refusing the range. */
    allowSwap?: boolean;
}

export interface ManyOptions {
    /** Where the answers go, the first of its bytes for each date: returned in place of a new
     * Uint8Array. */
    out?: Uint8Array;
}

/** Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647). */
export function isValidDate(date: DateLike): boolean;

/** Whether target lies between start and end, both included, all three dates valid. */
export function inRange(start: DateLike, end: DateLike, target: DateLike, options?: RangeOptions): boolean;

/** isValidDate for each of the dates: 1 or 0 for each. */
export function isValidDateMany(dates: Dates, options?: ManyOptions): Uint8Array;

/** inRange for each of the targets; start and end are each one date, or dates of one date or of
 * as many as the targets. */
export function inRangeMany(start: DateLike | Dates, end: DateLike | Dates, targets: Dates,
                            options?: RangeOptions & ManyOptions): Uint8Array;

/** The four functions, as the default export of both entries. */
declare const vintrel: {
    isValidDate: typeof isValidDate;
    inRange: typeof inRange;
    isValidDateMany: typeof isValidDateMany;
    inRangeMany: typeof inRangeMany;
};
export default vintrel;
