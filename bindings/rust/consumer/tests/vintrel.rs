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

// Dates order by time. The library is the oracle: for valid dates, a is not after b exactly when
// the range from a to b holds a.
#[test]
fn dates_order_by_year_then_month_then_day() {
    let mut dates = Vec::new();
    for year in [1, 2, 1999, 2024, 2025, i32::MAX] {
        for month in [1, 2, 11, 12] {
            for day in [1, 2, 28, 31] {
                dates.push(Date::new(day, month, year));
            }
        }
    }
    let valid: Vec<Date> = dates.iter().copied().filter(|&d| is_valid_date(d)).collect();
    for &a in &valid {
        for &b in &valid {
            assert_eq!(a <= b, in_range(a, b, a, false), "{a:?} <= {b:?}");
            assert_eq!(a.cmp(&b), b.cmp(&a).reverse());
            assert_eq!(a.partial_cmp(&b), Some(a.cmp(&b)));
            assert_eq!(a == b, a.cmp(&b) == std::cmp::Ordering::Equal);
        }
    }
    // Sorting puts each date before the next day's: each consecutive pair forms a range.
    let mut sorted = valid.clone();
    sorted.reverse();
    sorted.sort();
    for pair in sorted.windows(2) {
        assert!(in_range(pair[0], pair[1], pair[0], false), "{pair:?}");
        assert!(!in_range(pair[1], pair[0], pair[0], false) || pair[0] == pair[1], "{pair:?}");
    }
    assert_eq!(sorted.first(), Some(&Date::new(1, 1, 1)));
    assert_eq!(sorted.last(), Some(&Date::new(31, 12, i32::MAX)));
    // The day first, as a derived order would compare, must not decide.
    assert!(Date::new(1, 1, 2025) > Date::new(31, 12, 2024));
    assert!(Date::new(31, 1, 2024) < Date::new(1, 2, 2024));
    // Any fields order, invalid ones too: the order is total.
    assert!(Date::new(5, 5, -1) < Date::new(1, 1, 0));
    assert!(Date::new(0, 13, 2024) > Date::new(31, 12, 2024));
}

// What users rely on besides the functions: a constant date, the traits a plain value has, the
// all-zero default (a date that does not exist) and hashing that agrees with equality.
const FIRST: Date = Date::new(1, 1, 1);

#[test]
fn the_date_type_users_rely_on() {
    fn plain_value<T>()
    where
        T: Copy + std::fmt::Debug + Default + Eq + Ord + std::hash::Hash + Send + Sync + 'static,
    {
    }
    plain_value::<Date>();
    assert_eq!(FIRST, Date { day: 1, month: 1, year: 1 });
    assert_eq!(Date::default(), Date::new(0, 0, 0));
    assert!(!is_valid_date(Date::default()));
    let dates = [Date::new(29, 2, 2024), Date::new(29, 2, 2024), Date::new(2, 29, 2024), FIRST];
    let set: std::collections::HashSet<Date> = dates.into_iter().collect();
    assert_eq!(set.len(), 3);
    assert!(set.contains(&Date::new(29, 2, 2024)) && set.contains(&Date::new(2, 29, 2024)));
    assert_eq!(format!("{:?}", Date::new(29, 2, 2024)), "Date { day: 29, month: 2, year: 2024 }");
}
