//! The packaged vintrel crate as a user's crate calls it.
use vintrel::{in_range, is_valid_date, Date};

#[test]
fn worked_example() {
    let (late, early, between) = (Date::new(15, 3, 2024), Date::new(1, 1, 2024), Date::new(29, 2, 2024));
    assert!(is_valid_date(between));
    assert!(in_range(late, early, between, true));
    assert!(!in_range(late, early, between, false));
    assert!(in_range(early, late, between, false));
}

#[test]
fn calendar_edges() {
    let cases = [
        (29, 2, 2024, true), (29, 2, 2023, false), (29, 2, 1900, false), (29, 2, 2000, true),
        (31, 4, 2024, false), (30, 4, 2024, true), (31, 12, i32::MAX, true), (1, 1, 1, true),
        (1, 1, 0, false), (1, 1, -1, false), (0, 1, 2024, false), (1, 13, 2024, false),
        (i32::MIN, i32::MIN, i32::MIN, false), (32, 1, 2024, false),
    ];
    for (day, month, year, valid) in cases {
        assert_eq!(is_valid_date(Date { day, month, year }), valid, "{day}.{month}.{year}");
    }
}

// Leap years counted from the rule as written, against February's length as the library sees it.
#[test]
fn leap_days_from_1601_to_2400() {
    for year in 1601..=2400 {
        let leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        assert_eq!(is_valid_date(Date::new(29, 2, year)), leap, "{year}");
    }
}

#[test]
fn invalid_dates_answer_false_whatever_the_flag() {
    let (first, last) = (Date::new(1, 1, 2024), Date::new(31, 12, 2024));
    for bad in [Date::new(30, 2, 2024), Date::new(1, 0, 2024), Date::new(1, 1, 0)] {
        for flag in [false, true] {
            assert!(!in_range(bad, last, first, flag));
            assert!(!in_range(first, bad, first, flag));
            assert!(!in_range(first, last, bad, flag));
        }
    }
}
