// The worked example from Node.js: the questions of worked_example.c, through koffi.
'use strict';
const koffi = require('koffi');

const lib = koffi.load(process.platform === 'win32' ? 'vintrel.dll' : 'libvintrel.so.1');
// Records by value; the results and the flag are one byte each.
const Date = koffi.struct('Date', { day: 'int32_t', month: 'int32_t', year: 'int32_t' });
const is_valid_date = lib.func('uint8_t is_valid_date(Date date)');
const vintrel = lib.func('uint8_t vintrel(Date start, Date end, Date target, uint8_t allow_swap)');

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
    'September', 'October', 'November', 'December'];
const show = (d) => `${d.day} ${MONTHS[d.month - 1]} ${d.year}`;

function ask(start, end, target, allowSwap) {
    const how = allowSwap ? 'allowing the bounds to be exchanged' : 'bounds as given';
    const answer = vintrel(start, end, target, allowSwap ? 1 : 0) !== 0 ? 'yes' : 'no';
    process.stdout.write(`Is ${show(target)} within ${show(start)} to ${show(end)}, ${how}? ${answer}\n`);
}

const start = { day: 15, month: 3, year: 2024 };
const end = { day: 1, month: 1, year: 2024 }; // before start
const target = { day: 29, month: 2, year: 2024 };
process.stdout.write(`Is ${show(target)} a real date? ${is_valid_date(target) !== 0 ? 'yes' : 'no'}\n`);
ask(start, end, target, true);
ask(start, end, target, false);
