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

declare const vintrel: { isValidDate: typeof isValidDate; inRange: typeof inRange };
export default vintrel;
