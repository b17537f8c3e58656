//! Raw declarations of the vintrel C library, exactly as its header gives them. The safe
//! interface is the `vintrel` crate.
#![no_std]

/// A calendar date as the library's record holds it: three 32-bit integers, day first, passed
/// by value.
#[repr(C)]
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct Date {
    pub day: i32,
    pub month: i32,
    pub year: i32,
}

extern "C" {
    /// True when `date` exists in the proleptic Gregorian calendar. The result is one byte, 0 or
    /// 1, which Rust's `bool` is.
    pub fn is_valid_date(date: Date) -> bool;
    /// True when all three dates are valid and `start <= target <= end`; a non-zero
    /// `allow_swap` byte exchanges reversed bounds, a zero one refuses them.
    pub fn vintrel(start: Date, end: Date, target: Date, allow_swap: u8) -> bool;
}
