// The worked example from Node.js: the questions of worked_example.c, through koffi.
'use strict';
const koffi = require('koffi');

const lib = koffi.load(process.platform === 'win32' ? 'vintrel.dll' : 'libvintrel.so.1');
// Records by value; the results and the flag are one byte each.
const Date = koffi.struct('Date', { day: 'int32_t', month: 'int32_t', year: 'int32_t' });
const is_valid_date = lib.func('uint8_t is_valid_date(Date date)');
const vintrel = lib.func('uint8_t vintrel(Date start, Date end, Date target, uint8_t allow_swap)');

const MONTHS = [
    'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
    'October', 'November', 'December'
];
const show = (d) => `${d.day} ${MONTHS[d.month - 1]} ${d.year}`;

function ask(start, end, target, allowSwap) {
    const how = allowSwap ? 'allowing the bounds to be exchanged' : 'bounds as given';
    const answer = vintrel(start, end, target, allowSwap ? 1 : 0) !== 0 ? 'yes' : 'no';
    process.stdout.write(
        `Is ${show(target)} within ${show(start)} to ${show(end)}, ${how}? ${answer}\n`);
}

const date = (day, month, year) => ({ day, month, year });
const start = date(15, 3, 2024);
const end = date(1, 1, 2024); // before start
const target = date(29, 2, 2024);
process.stdout.write(
    `Is ${show(target)} a real date? ${is_valid_date(target) !== 0 ? 'yes' : 'no'}\n`);
ask(start, end, target, true);
ask(start, end, target, false);
