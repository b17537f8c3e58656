/* SPDX-License-Identifier: MIT
 *
 * vintrel._vintrel: the library's two questions for Python, one date at a time or a buffer of
 * dates at once. It parses its arguments with the C API and calls the library's exported
 * functions directly. The wheels link libvintrel.so.1, which lies beside this module (found
 * through the run path $ORIGIN); the source distribution compiles the library's source in.
 *
 * Written to the limited API of Python 3.11 (an abi3 module: METH_FASTCALL and the buffer
 * protocol), and to the full API of older versions.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <string.h>

#include "vintrel.h"

#ifndef Py_IS_TYPE /* before 3.9 */
#    define Py_IS_TYPE(object, type) (Py_TYPE(object) == (type))
#endif

/* The names a date's fields are read by, and datetime.date, kept per module. */
typedef struct {
    PyObject* date_type;
    PyObject* fields[3];  /* "day", "month", "year" */
    PyObject* allow_swap; /* the keyword, interned as a caller's keyword names are */
} State;

static State* state_of(PyObject* module) {
    return (State*)PyModule_GetState(module);
}

static const char* const kFieldNames[3] = {"day", "month", "year"};

/* The name of value's type, as a new reference (for error messages). */
static PyObject* type_name(PyObject* value) {
    return PyObject_GetAttrString((PyObject*)Py_TYPE(value), "__name__");
}

static void type_error(const char* format, const char* argument, PyObject* value) {
    PyObject* name = type_name(value);
    if (name != NULL) {
        PyErr_Format(PyExc_TypeError, format, argument, name);
        Py_DECREF(name);
    }
}

/* One field as an int32: 0 on success, with *fits cleared for an integer outside int32 (a date
 * that does not exist, never a wrapped one); -1 with TypeError for anything that is not an
 * integer (operator.index's rule: bool and __index__ objects are integers, float is not). */
static int read_field(PyObject* value, const char* argument, int field, int32_t* out, int* fits) {
    int overflow = 0;
    long long n;
    if (Py_IS_TYPE(value, &PyLong_Type) || PyLong_Check(value)) {
        n = PyLong_AsLongLongAndOverflow(value, &overflow);
    } else {
        PyObject* index = PyIndex_Check(value) ? PyNumber_Index(value) : NULL;
        if (index == NULL) {
            if (PyErr_Occurred() && !PyErr_ExceptionMatches(PyExc_TypeError)) {
                return -1;
            }
            PyErr_Clear();
            PyObject* name = type_name(value);
            if (name != NULL) {
                PyErr_Format(PyExc_TypeError, "%s: %s must be an integer, not %U", argument,
                             kFieldNames[field], name);
                Py_DECREF(name);
            }
            return -1;
        }
        n = PyLong_AsLongLongAndOverflow(index, &overflow);
        Py_DECREF(index);
    }
    if (n == -1 && PyErr_Occurred()) {
        return -1;
    }
    if (overflow != 0 || n < INT32_MIN || n > INT32_MAX) {
        *fits = 0;
    } else {
        *out = (int32_t)n;
    }
    return 0;
}

/* A date from a (day, month, year) tuple (vintrel.Date is one) or a datetime.date. Every field is
 * read, so that a field that is no integer raises even after one outside int32. */
static int read_date(State* state, PyObject* value, const char* argument, Date* date, int* fits) {
    int32_t* slots[3] = {&date->day, &date->month, &date->year};
    if (Py_IS_TYPE(value, &PyTuple_Type) || PyTuple_Check(value)) {
        if (PyTuple_Size(value) != 3) {
            goto wrong_kind;
        }
        for (int i = 0; i < 3; ++i) {
            if (read_field(PyTuple_GetItem(value, i), argument, i, slots[i], fits) < 0) {
                return -1;
            }
        }
        return 0;
    }
    const int is_date = PyObject_IsInstance(value, state->date_type);
    if (is_date < 0) {
        return -1;
    }
    if (!is_date) {
        goto wrong_kind;
    }
    for (int i = 0; i < 3; ++i) {
        PyObject* field = PyObject_GetAttr(value, state->fields[i]);
        if (field == NULL) {
            return -1;
        }
        const int rc = read_field(field, argument, i, slots[i], fits);
        Py_DECREF(field);
        if (rc < 0) {
            return -1;
        }
    }
    return 0;

wrong_kind:
    type_error("%s must be a datetime.date, a vintrel.Date or a (day, month, year) tuple, not %U",
               argument, value);
    return -1;
}

/* Binds a fast call's arguments to names, as a def with those parameters would: the first
 * `positional` may come by position, every one by keyword; the first `required` must come. Those
 * not given are left NULL. */
static int bind(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                const char* const* names, int count, int positional, int required,
                PyObject** bound) {
    if (nargs > positional) {
        PyErr_Format(PyExc_TypeError, "%s() takes %d positional argument%s but %zd were given",
                     function, positional, positional == 1 ? "" : "s", nargs);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        bound[i] = i < nargs ? args[i] : NULL;
    }
    const Py_ssize_t keywords = kwnames == NULL ? 0 : PyTuple_Size(kwnames);
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* key = PyTuple_GetItem(kwnames, k);
        int slot = -1;
        for (int i = 0; i < count && slot < 0; ++i) {
            if (PyUnicode_CompareWithASCIIString(key, names[i]) == 0) {
                slot = i;
            }
        }
        if (slot < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                         key);
            return -1;
        }
        if (bound[slot] != NULL) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                         names[slot]);
            return -1;
        }
        bound[slot] = args[nargs + k];
    }
    for (int i = 0; i < required; ++i) {
        if (bound[i] == NULL) {
            PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'", function,
                         names[i]);
            return -1;
        }
    }
    return 0;
}

static PyObject* answer(int yes) {
    PyObject* result = yes ? Py_True : Py_False;
    Py_INCREF(result);
    return result;
}

/* A flag: any Python truth value, None or absent being false. */
static int read_flag(PyObject* value, uint8_t* flag) {
    const int truth = value == NULL || value == Py_False ? 0
                      : value == Py_True                 ? 1
                                                         : PyObject_IsTrue(value);
    *flag = (uint8_t)(truth > 0);
    return truth < 0 ? -1 : 0;
}

static PyObject* py_is_valid_date(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    static const char* const names[] = {"date"};
    PyObject* value;
    if (kwnames == NULL && nargs == 1) {
        value = args[0];
    } else if (bind("is_valid_date", args, nargs, kwnames, names, 1, 1, 1, &value) < 0) {
        return NULL;
    }
    Date date;
    int fits = 1;
    if (read_date(state_of(module), value, "date", &date, &fits) < 0) {
        return NULL;
    }
    return answer(fits && is_valid_date(date));
}

static PyObject* py_in_range(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    static const char* const names[] = {"start", "end", "target", "allow_swap"};
    PyObject* bound[4];
    State* state = state_of(module);
    if (nargs == 3 && (kwnames == NULL || (PyTuple_Size(kwnames) == 1 &&
                                           PyTuple_GetItem(kwnames, 0) == state->allow_swap))) {
        bound[0] = args[0], bound[1] = args[1], bound[2] = args[2];
        bound[3] = kwnames == NULL ? NULL : args[3];
    } else if (bind("in_range", args, nargs, kwnames, names, 4, 3, 3, bound) < 0) {
        return NULL;
    }
    Date dates[3];
    int fits = 1;
    uint8_t flag;
    for (int i = 0; i < 3; ++i) {
        if (read_date(state, bound[i], names[i], &dates[i], &fits) < 0) {
            return NULL;
        }
    }
    if (read_flag(bound[3], &flag) < 0) {
        return NULL;
    }
    return answer(fits && vintrel(dates[0], dates[1], dates[2], flag));
}

/* Buffers of dates: C-contiguous int32 or int64 items in rows of three, day, month, year. */
typedef struct {
    Py_buffer view;
    int held;         /* view must be released */
    const char* rows; /* NULL: one date, below, for every row */
    int wide;         /* int64 items */
    Py_ssize_t count;
    Date date;
    int fits;
} Dates;

static void release(Dates* dates) {
    if (dates->held) {
        PyBuffer_Release(&dates->view);
        dates->held = 0;
    }
}

/* The integer kind of a buffer's items: 4 or 8 for signed items of that size in native byte
 * order, 0 for any other. */
static int integer_size(const Py_buffer* view) {
    const char* format = view->format == NULL ? "B" : view->format;
    const uint16_t probe = 1;
    const int little = *(const uint8_t*)&probe == 1;
    if (*format == '@' || *format == '=' || (*format == '<' && little) ||
        ((*format == '>' || *format == '!') && !little)) {
        ++format;
    }
    if (format[0] == '\0' || format[1] != '\0' || strchr("ilqn", format[0]) == NULL) {
        return 0;
    }
    return view->itemsize == 4 || view->itemsize == 8 ? (int)view->itemsize : 0;
}

static int read_buffer(PyObject* value, const char* argument, Dates* dates) {
    if (!PyObject_CheckBuffer(value)) {
        type_error("%s must be a buffer of int32 or int64 items in rows of three (a numpy array "
                   "of shape (N, 3), an array.array, a memoryview), not %U",
                   argument, value);
        return -1;
    }
    if (PyObject_GetBuffer(value, &dates->view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) {
        /* numpy says ValueError where the buffer protocol says BufferError. */
        if (PyErr_ExceptionMatches(PyExc_BufferError) || PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_ValueError, "%s must be a C-contiguous buffer", argument);
        }
        return -1;
    }
    dates->held = 1;
    const Py_buffer* view = &dates->view;
    const int size = integer_size(view);
    if (size == 0) {
        PyErr_Format(PyExc_TypeError, "%s must hold int32 or int64 items, not format '%s'",
                     argument, view->format == NULL ? "B" : view->format);
        return -1;
    }
    const Py_ssize_t items = view->len / size;
    if (view->ndim == 2 ? view->shape[1] != 3 : view->ndim != 1 || items % 3 != 0) {
        PyErr_Format(PyExc_ValueError,
                     "%s must be rows of three items (day, month, year): an array of shape "
                     "(N, 3), or N * 3 items in one dimension",
                     argument);
        return -1;
    }
    dates->rows = (const char*)view->buf;
    dates->wide = size == 8;
    dates->count = items / 3;
    return 0;
}

/* One date, or a buffer of them (anything that exports a buffer). */
static int read_dates(State* state, PyObject* value, const char* argument, Dates* dates) {
    dates->held = 0;
    dates->rows = NULL;
    dates->fits = 1;
    if (PyObject_CheckBuffer(value)) {
        return read_buffer(value, argument, dates);
    }
    dates->count = -1;
    return read_date(state, value, argument, &dates->date, &dates->fits);
}

/* Row i as a date; 0 when a field of an int64 row lies outside int32. */
static inline int row(const Dates* dates, Py_ssize_t i, Date* date) {
    if (dates->rows == NULL) {
        *date = dates->date;
        return dates->fits;
    }
    if (!dates->wide) {
        memcpy(date, dates->rows + 12 * i, 12);
        return 1;
    }
    int64_t fields[3];
    memcpy(fields, dates->rows + 24 * i, 24);
    date->day = (int32_t)fields[0];
    date->month = (int32_t)fields[1];
    date->year = (int32_t)fields[2];
    return date->day == fields[0] && date->month == fields[1] && date->year == fields[2];
}

/* The result: `out` when given (any writable buffer of at least count one-byte items), else a
 * new bytearray. */
typedef struct {
    PyObject* object;
    Py_buffer view;
    int held;
    uint8_t* bytes;
} Answers;

static int make_answers(PyObject* out, Py_ssize_t count, Answers* answers) {
    answers->held = 0;
    if (out == NULL || out == Py_None) {
        answers->object = PyByteArray_FromStringAndSize(NULL, count);
        if (answers->object == NULL) {
            return -1;
        }
        answers->bytes = (uint8_t*)PyByteArray_AsString(answers->object);
        return 0;
    }
    if (PyObject_GetBuffer(out, &answers->view,
                           PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) {
        if (PyErr_ExceptionMatches(PyExc_BufferError) || PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            type_error("%s must be a writable C-contiguous buffer of one-byte items, not %U", "out",
                       out);
        }
        return -1;
    }
    answers->held = 1;
    if (answers->view.itemsize != 1) {
        PyErr_Format(PyExc_TypeError, "out must hold one-byte items, not %zd-byte ones",
                     answers->view.itemsize);
        return -1;
    }
    if (answers->view.len < count) {
        PyErr_Format(PyExc_ValueError, "out holds %zd items, fewer than the %zd dates",
                     answers->view.len, count);
        return -1;
    }
    Py_INCREF(out);
    answers->object = out;
    answers->bytes = (uint8_t*)answers->view.buf;
    return 0;
}

/* The result object, or NULL (with answers' references dropped) on failure. */
static PyObject* finish(Answers* answers, int failed) {
    if (answers->held) {
        PyBuffer_Release(&answers->view);
    }
    if (failed) {
        Py_CLEAR(answers->object);
    }
    return answers->object;
}

/* Below this many dates the loop keeps the GIL: handing it over costs more than the loop. */
enum { kReleaseGil = 4096 };

static PyObject* py_is_valid_date_many(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
    static const char* const names[] = {"dates", "out"};
    PyObject* bound[2];
    if (bind("is_valid_date_many", args, nargs, kwnames, names, 2, 1, 1, bound) < 0) {
        return NULL;
    }
    (void)module;
    Dates dates = {.held = 0};
    if (read_buffer(bound[0], "dates", &dates) < 0) {
        release(&dates);
        return NULL;
    }
    Answers answers = {.object = NULL};
    if (make_answers(bound[1], dates.count, &answers) < 0) {
        release(&dates);
        return finish(&answers, 1);
    }
    PyThreadState* saved = dates.count >= kReleaseGil ? PyEval_SaveThread() : NULL;
    for (Py_ssize_t i = 0; i < dates.count; ++i) {
        Date date;
        const int fits = row(&dates, i, &date);
        answers.bytes[i] = (uint8_t)(fits && is_valid_date(date));
    }
    if (saved != NULL) {
        PyEval_RestoreThread(saved);
    }
    release(&dates);
    return finish(&answers, 0);
}

static PyObject* py_in_range_many(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    static const char* const names[] = {"start", "end", "targets", "allow_swap", "out"};
    static const char* const arguments[] = {"start", "end", "targets"};
    PyObject* bound[5];
    if (bind("in_range_many", args, nargs, kwnames, names, 5, 3, 3, bound) < 0) {
        return NULL;
    }
    State* state = state_of(module);
    Dates dates[3] = {{.held = 0}, {.held = 0}, {.held = 0}};
    Answers answers = {.object = NULL};
    uint8_t flag;
    int failed = read_dates(state, bound[0], "start", &dates[0]) < 0 ||
                 read_dates(state, bound[1], "end", &dates[1]) < 0 ||
                 read_buffer(bound[2], "targets", &dates[2]) < 0 || read_flag(bound[3], &flag) < 0;
    const Py_ssize_t count = dates[2].count;
    for (int i = 0; i < 2 && !failed; ++i) {
        if (dates[i].rows != NULL && dates[i].count != count) {
            PyErr_Format(PyExc_ValueError, "%s holds %zd dates and targets %zd", arguments[i],
                         dates[i].count, count);
            failed = 1;
        }
    }
    failed = failed || make_answers(bound[4], count, &answers) < 0;
    if (!failed) {
        PyThreadState* saved = count >= kReleaseGil ? PyEval_SaveThread() : NULL;
        for (Py_ssize_t i = 0; i < count; ++i) {
            Date start, end, target;
            const int fits =
                row(&dates[0], i, &start) & row(&dates[1], i, &end) & row(&dates[2], i, &target);
            answers.bytes[i] = (uint8_t)(fits && vintrel(start, end, target, flag));
        }
        if (saved != NULL) {
            PyEval_RestoreThread(saved);
        }
    }
    for (int i = 0; i < 3; ++i) {
        release(&dates[i]);
    }
    return finish(&answers, failed);
}

static PyMethodDef methods[] = {
    {"is_valid_date", (PyCFunction)(void (*)(void))py_is_valid_date, METH_FASTCALL | METH_KEYWORDS,
     "is_valid_date(date)\n--\n\n"
     "Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647)."},
    {"in_range", (PyCFunction)(void (*)(void))py_in_range, METH_FASTCALL | METH_KEYWORDS,
     "in_range(start, end, target, *, allow_swap=False)\n--\n\n"
     "Whether target lies between start and end, both included, all three being valid.\n\n"
     "When start is after end the range is refused (False for every target), or its bounds\n"
     "are exchanged if allow_swap, any Python truth value, is true."},
    {"is_valid_date_many", (PyCFunction)(void (*)(void))py_is_valid_date_many,
     METH_FASTCALL | METH_KEYWORDS,
     "is_valid_date_many(dates, *, out=None)\n--\n\n"
     "is_valid_date for each row of dates, a C-contiguous buffer of int32 or int64 items in\n"
     "rows of three (day, month, year), such as a numpy array of shape (N, 3). The N answers,\n"
     "0 or 1, are bytes of a new bytearray, or written into out (any writable buffer of at\n"
     "least N one-byte items), which is returned."},
    {"in_range_many", (PyCFunction)(void (*)(void))py_in_range_many, METH_FASTCALL | METH_KEYWORDS,
     "in_range_many(start, end, targets, *, allow_swap=False, out=None)\n--\n\n"
     "in_range for each row of targets, a buffer of dates as for is_valid_date_many. start\n"
     "and end are each one date, or such a buffer of as many dates as targets. The answers\n"
     "are as is_valid_date_many gives them."},
    {NULL, NULL, 0, NULL},
};

static int exec_module(PyObject* module) {
    State* state = state_of(module);
    PyObject* datetime = PyImport_ImportModule("datetime");
    if (datetime == NULL) {
        return -1;
    }
    state->date_type = PyObject_GetAttrString(datetime, "date");
    Py_DECREF(datetime);
    if (state->date_type == NULL) {
        return -1;
    }
    for (int i = 0; i < 3; ++i) {
        state->fields[i] = PyUnicode_InternFromString(kFieldNames[i]);
        if (state->fields[i] == NULL) {
            return -1;
        }
    }
    state->allow_swap = PyUnicode_InternFromString("allow_swap");
    return state->allow_swap == NULL ? -1 : 0;
}

static int traverse(PyObject* module, visitproc visit, void* arg) {
    State* state = state_of(module);
    Py_VISIT(state->date_type);
    return 0;
}

static int clear(PyObject* module) {
    State* state = state_of(module);
    Py_CLEAR(state->date_type);
    for (int i = 0; i < 3; ++i) {
        Py_CLEAR(state->fields[i]);
    }
    Py_CLEAR(state->allow_swap);
    return 0;
}

static void free_module(void* module) {
    clear((PyObject*)module);
}

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "vintrel._vintrel",
    "The vintrel C library's two questions, for one date or a buffer of dates.",
    sizeof(State),
    methods,
    NULL,
    traverse,
    clear,
    free_module,
};

PyMODINIT_FUNC PyInit__vintrel(void) {
    PyObject* module = PyModule_Create(&module_def);
    if (module != NULL && exec_module(module) < 0) {
        Py_CLEAR(module);
    }
    return module;
}
