// The worked example from Go: the questions of worked_example.c, through cgo and the header.
package main

/*
#cgo pkg-config: vintrel
#include <vintrel.h>
*/
import "C"

import "fmt"

var months = [...]string{"January", "February", "March", "April", "May", "June", "July",
	"August", "September", "October", "November", "December"}

func show(d C.Date) string {
	return fmt.Sprintf("%d %s %d", d.day, months[d.month-1], d.year)
}

func ask(start, end, target C.Date, allowSwap bool) {
	how, flag := "bounds as given", C.uint8_t(0)
	if allowSwap {
		how, flag = "allowing the bounds to be exchanged", 1
	}
	answer := "no"
	if C.vintrel(start, end, target, flag) {
		answer = "yes"
	}
	fmt.Printf("Is %s within %s to %s, %s? %s\n", show(target), show(start), show(end), how, answer)
}

func main() {
	start := C.Date{day: 15, month: 3, year: 2024}
	end := C.Date{day: 1, month: 1, year: 2024} // before start
	target := C.Date{day: 29, month: 2, year: 2024}
	valid := "no"
	if C.is_valid_date(target) {
		valid = "yes"
	}
	fmt.Printf("Is %s a real date? %s\n", show(target), valid)
	ask(start, end, target, true)
	ask(start, end, target, false)
}
