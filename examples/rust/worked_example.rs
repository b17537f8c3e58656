// The worked example from Rust: the questions of worked_example.c, through extern "C".

#[repr(C)]
#[derive(Clone, Copy)]
pub struct Date {
    pub day: i32,
    pub month: i32,
    pub year: i32,
}

// Rust's bool is one byte, as the results and the flag are; the library answers exactly 0 or 1.
#[link(name = "vintrel")]
extern "C" {
    fn is_valid_date(date: Date) -> bool;
    fn vintrel(start: Date, end: Date, target: Date, allow_swap: bool) -> bool;
}

const MONTHS: [&str; 12] = [
    "January", "February", "March", "April", "May", "June", "July", "August", "September",
    "October", "November", "December",
];

fn show(d: Date) -> String {
    format!("{} {} {}", d.day, MONTHS[(d.month - 1) as usize], d.year)
}

fn ask(start: Date, end: Date, target: Date, allow_swap: bool) {
    let how = if allow_swap { "allowing the bounds to be exchanged" } else { "bounds as given" };
    // Pure functions over values: nothing here can break Rust's guarantees.
    let inside = unsafe { vintrel(start, end, target, allow_swap) };
    let answer = if inside { "yes" } else { "no" };
    println!("Is {} within {} to {}, {}? {}", show(target), show(start), show(end), how, answer);
}

fn main() {
    let start = Date { day: 15, month: 3, year: 2024 };
    let end = Date { day: 1, month: 1, year: 2024 }; // before start
    let target = Date { day: 29, month: 2, year: 2024 };
    let valid = unsafe { is_valid_date(target) };
    println!("Is {} a real date? {}", show(target), if valid { "yes" } else { "no" });
    ask(start, end, target, true);
    ask(start, end, target, false);
}
