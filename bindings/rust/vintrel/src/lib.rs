//! Gregorian date validity and inclusive date ranges, from the vintrel C library: exact for
//! every year from 1 to 2147483647, constant time, safe from any thread.
//!
//! ```
//! use vintrel::{in_range, is_valid_date, Date};
//!
//! let (late, early, between) = (Date::new(15, 3, 2024), Date::new(1, 1, 2024), Date::new(29, 2, 2024));
//! assert!(is_valid_date(between));
//! assert!(in_range(late, early, between, true)); // reversed bounds, exchanged
//! assert!(!in_range(late, early, between, false)); // reversed bounds, refused
//! ```
#![no_std]

/// A calendar date: any `i32` may stand in any field, and [`is_valid_date`] says whether it
/// names a day that exists.
///
/// Dates order chronologically: by year, then month, then day (not field by field in the order
/// they are declared, which would put the day first), so that sorting dates sorts them by time.
///
/// ```
/// use vintrel::Date;
/// assert_eq!(Date::new(29, 2, 2024), Date { day: 29, month: 2, year: 2024 });
/// assert!(Date::new(1, 1, 2025) > Date::new(31, 12, 2024));
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct Date {
    pub day: i32,
    pub month: i32,
    pub year: i32,
}

impl Date {
    /// A date from its day, month and year, in that order.
    pub const fn new(day: i32, month: i32, year: i32) -> Self {
        Date { day, month, year }
    }
}

impl Ord for Date {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        (self.year, self.month, self.day).cmp(&(other.year, other.month, other.day))
    }
}

impl PartialOrd for Date {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl From<Date> for vintrel_sys::Date {
    fn from(d: Date) -> Self {
        vintrel_sys::Date { day: d.day, month: d.month, year: d.year }
    }
}

/// Whether `date` exists in the proleptic Gregorian calendar: year 1 or later, month 1 to 12,
/// day 1 to the month's length (February has 29 days in leap years).
///
/// ```
/// use vintrel::{is_valid_date, Date};
/// assert!(is_valid_date(Date { day: 29, month: 2, year: 2000 }));
/// assert!(!is_valid_date(Date { day: 29, month: 2, year: 1900 }));
/// assert!(!is_valid_date(Date { day: 31, month: 4, year: 2024 }));
/// ```
pub fn is_valid_date(date: Date) -> bool {
    // SAFETY: the function reads its argument by value and nothing else.
    unsafe { vintrel_sys::is_valid_date(date.into()) }
}

/// Whether `target` lies between `start` and `end`, both included, all three dates valid. When
/// `start` is after `end` the range is refused, or its bounds exchanged if `allow_swap` is true.
///
/// ```
/// use vintrel::{in_range, Date};
/// let first = Date { day: 1, month: 1, year: 2024 };
/// let last = Date { day: 31, month: 12, year: 2024 };
/// assert!(in_range(first, last, last, false)); // both bounds are included
/// assert!(!in_range(first, last, Date { day: 1, month: 1, year: 2025 }, false));
/// assert!(!in_range(first, last, Date { day: 30, month: 2, year: 2024 }, true)); // invalid target
/// ```
pub fn in_range(start: Date, end: Date, target: Date, allow_swap: bool) -> bool {
    // SAFETY: the function reads its arguments by value and nothing else.
    unsafe { vintrel_sys::vintrel(start.into(), end.into(), target.into(), u8::from(allow_swap)) }
}
