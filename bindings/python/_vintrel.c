/* SPDX-License-Identifier: MIT
 *
 * vintrel._vintrel: the library's two questions for Python, one date at a time or columns of
 * dates at once. It parses its arguments with the C API. The one-date calls run the library: in a
 * wheel the library file the wheel carries beside this module, under a name no other file has,
 * loaded through the run path $ORIGIN (so that the loader takes its glibc-hwcaps variant) and
 * called through pointers taken from that file's own handle, so that no other copy of the library
 * in the process, whatever its name or scope, answers in its place; in a build from the source
 * distribution the library compiled in. The calls over many dates run the library's loops over
 * columns (vintrel_valid_many, vintrel_in_range_many), compiled into this module from the
 * library's source; this module only describes where the caller's values lie.
 *
 * Written to the limited API of Python 3.11 (an abi3 module: METH_FASTCALL and the buffer
 * protocol), and to the full API of older versions.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vintrel.h"
#include "vintrel_columns.h"

#ifndef Py_IS_TYPE /* before 3.9 */
#    define Py_IS_TYPE(object, type) (Py_TYPE(object) == (type))
#endif

#if defined(VINTREL_WHEEL_LIBRARY)
/* The wheel's library, VINTREL_WHEEL_LIBRARY being its file name. dlopen and its kin moved into
 * libc.so.6 with glibc 2.34, under new symbol versions; bound to their first versions (which
 * libdl.so.2 defines on older systems, and which this module therefore also names), they keep
 * the wheel to the oldest glibc that its platform tag promises. */
#    include <dlfcn.h>
#    if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#        if defined(__x86_64__)
#            define VINTREL_DL_VERSION "GLIBC_2.2.5"
#        elif defined(__aarch64__)
#            define VINTREL_DL_VERSION "GLIBC_2.17"
#        else
#            error "the first version of dlopen on this architecture is not known here"
#        endif
__asm__(".symver dlopen, dlopen@" VINTREL_DL_VERSION);
__asm__(".symver dlsym, dlsym@" VINTREL_DL_VERSION);
__asm__(".symver dlerror, dlerror@" VINTREL_DL_VERSION);
#    endif
typedef bool (*Valid)(Date);
typedef bool (*InRange)(Date, Date, Date, uint8_t);
static Valid one_valid;
static InRange one_in_range;
#else
/* The source distribution's build: the library is compiled in. */
#    define one_valid is_valid_date
#    define one_in_range vintrel
#endif

/* The names a date's fields are read by, datetime.date, and numpy's array type and functions
 * once numpy has been seen, kept per module. */
typedef struct {
    PyObject* date_type;
    PyObject* fields[3];  /* "day", "month", "year" */
    PyObject* allow_swap; /* the keyword, interned as a caller's keyword names are */
    PyObject* ndarray;    /* numpy.ndarray, NULL until an argument needs numpy */
    PyObject* asarray;
    PyObject* empty;
    PyObject* bool_type;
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

/* One field as an int32: 0 on success; -1 with TypeError for anything that is not an integer
 * (operator.index's rule: bool and __index__ objects are integers, float is not). An integer
 * outside int32 is read as 0, which no day, month or year is: the date does not exist, and is
 * never a wrapped one. */
static int read_field(PyObject* value, const char* argument, int field, int32_t* out) {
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
    *out = overflow == 0 && n >= INT32_MIN && n <= INT32_MAX ? (int32_t)n : 0;
    return 0;
}

/* A date from a (day, month, year) tuple (vintrel.Date is one) or a datetime.date. Every field is
 * read, so that a field that is no integer raises even after one outside int32. */
static int read_date(State* state, PyObject* value, const char* argument, Date* date) {
    int32_t* slots[3] = {&date->day, &date->month, &date->year};
    if (Py_IS_TYPE(value, &PyTuple_Type) || PyTuple_Check(value)) {
        const Py_ssize_t size = PyTuple_Size(value);
        if (size != 3) {
            PyErr_Format(PyExc_TypeError,
                         "%s must be a (day, month, year) tuple of three integers, not a tuple "
                         "of %zd item%s",
                         argument, size, size == 1 ? "" : "s");
            return -1;
        }
        for (int i = 0; i < 3; ++i) {
            if (read_field(PyTuple_GetItem(value, i), argument, i, slots[i]) < 0) {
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
        type_error("%s must be a datetime.date, a vintrel.Date or a (day, month, year) tuple, "
                   "not %U",
                   argument, value);
        return -1;
    }
    for (int i = 0; i < 3; ++i) {
        PyObject* field = PyObject_GetAttr(value, state->fields[i]);
        if (field == NULL) {
            return -1;
        }
        const int rc = read_field(field, argument, i, slots[i]);
        Py_DECREF(field);
        if (rc < 0) {
            return -1;
        }
    }
    return 0;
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
    if (read_date(state_of(module), value, "date", &date) < 0) {
        return NULL;
    }
    return answer(one_valid(date));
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
    uint8_t flag;
    for (int i = 0; i < 3; ++i) {
        if (read_date(state, bound[i], names[i], &dates[i]) < 0) {
            return NULL;
        }
    }
    if (read_flag(bound[3], &flag) < 0) {
        return NULL;
    }
    return answer(one_in_range(dates[0], dates[1], dates[2], flag));
}

/* numpy, taken when an argument needs it: numpy.ndarray and the functions this module calls.
 * import_numpy imports it (for objects that only numpy reads); seen_numpy only looks whether
 * it is there, for an argument that may be one of its arrays. */
static int load_numpy(State* state, PyObject* numpy) {
    state->ndarray = PyObject_GetAttrString(numpy, "ndarray");
    state->asarray = PyObject_GetAttrString(numpy, "asarray");
    state->empty = PyObject_GetAttrString(numpy, "empty");
    state->bool_type = PyObject_GetAttrString(numpy, "bool_");
    Py_DECREF(numpy);
    if (state->ndarray == NULL || state->asarray == NULL || state->empty == NULL ||
        state->bool_type == NULL) {
        Py_CLEAR(state->ndarray);
        Py_CLEAR(state->asarray);
        Py_CLEAR(state->empty);
        Py_CLEAR(state->bool_type);
        return -1;
    }
    return 0;
}

static int import_numpy(State* state, const char* argument, PyObject* value) {
    if (state->ndarray != NULL) {
        return 0;
    }
    PyObject* numpy = PyImport_ImportModule("numpy");
    if (numpy == NULL) {
        if (PyErr_ExceptionMatches(PyExc_ImportError)) {
            PyErr_Clear();
            type_error("%s: a %U is read through numpy, which cannot be imported", argument, value);
        }
        return -1;
    }
    return load_numpy(state, numpy);
}

/* 1 when value is a numpy array, 0 when not, -1 on error. */
static int is_ndarray(State* state, PyObject* value) {
    if (state->ndarray == NULL) {
        PyObject* name = PyUnicode_FromString("numpy");
        if (name == NULL) {
            return -1;
        }
        PyObject* numpy = PyImport_GetModule(name);
        Py_DECREF(name);
        if (numpy == NULL) {
            return PyErr_Occurred() ? -1 : 0; /* numpy not imported: no numpy array */
        }
        if (load_numpy(state, numpy) < 0) {
            return -1;
        }
    }
    return PyObject_IsInstance(value, state->ndarray);
}

/* Dates as an argument gives them: one date for every row (count -1), or count rows, each field
 * read where it lies. The buffers are held, and numpy's copies of objects it read are kept,
 * until the call ends. */
typedef struct {
    vintrel_dates dates;
    Py_ssize_t count;
    int numpy; /* an argument was a numpy array, or was read through numpy */
    int held;  /* views held */
    Py_buffer views[3];
    PyObject* arrays[3]; /* what numpy made of objects that are no buffers */
    int32_t one[3];
} Dates;

static void release_dates(Dates* dates) {
    for (int i = 0; i < dates->held; ++i) {
        PyBuffer_Release(&dates->views[i]);
    }
    dates->held = 0;
    for (int i = 0; i < 3; ++i) {
        Py_CLEAR(dates->arrays[i]);
    }
}

/* What a buffer's items are called in messages: the numpy dtype where there is one, else the
 * buffer's format. A new reference. */
static PyObject* items_name(PyObject* value, const char* format) {
    PyObject* dtype = PyObject_GetAttrString(value, "dtype");
    if (dtype != NULL) {
        PyObject* name = PyObject_Str(dtype);
        Py_DECREF(dtype);
        return name;
    }
    PyErr_Clear();
    return PyUnicode_FromFormat("format '%s'", format);
}

/* The kind of a buffer's items: an integer type of 1, 2, 4 or 8 bytes in this machine's byte
 * order; 0 (with TypeError) for any other. */
static int32_t kind_of(const Py_buffer* view, PyObject* value, const char* argument,
                       const char* what) {
    const char* format = view->format == NULL ? "B" : view->format;
    const uint16_t probe = 1;
    const char native = *(const uint8_t*)&probe == 1 ? '<' : '>';
    const char* code = format;
    if (*code == '@' || *code == '=' || *code == native) {
        ++code;
    }
    const int integer = code[0] != '\0' && code[1] == '\0' && strchr("bBhHiIlLqQnN", code[0]);
    const Py_ssize_t size = view->itemsize;
    if (integer && (size == 1 || size == 2 || size == 4 || size == 8)) {
        return (int32_t)size + (code[0] >= 'A' && code[0] <= 'Z' ? 16 : 0);
    }
    PyObject* name = items_name(value, format);
    if (name != NULL) {
        PyErr_Format(PyExc_TypeError,
                     "%s%s must hold integers (int8 to int64, uint8 to uint64) in this "
                     "machine's byte order, not %U",
                     argument, what, name);
        Py_DECREF(name);
    }
    return 0;
}

/* Holds value's buffer of integers as dates->views[held]: a buffer, or an object that numpy reads
 * as an array (a pandas Series or DataFrame, say). `what` names the part of the argument in
 * messages ("" for the whole). */
static Py_buffer* hold(State* state, Dates* dates, PyObject* value, const char* argument,
                       const char* what, int32_t* kind) {
    PyObject* source = value;
    if (!PyObject_CheckBuffer(value)) {
        if (import_numpy(state, argument, value) < 0) {
            return NULL;
        }
        source = PyObject_CallFunctionObjArgs(state->asarray, value, NULL);
        if (source == NULL) {
            return NULL;
        }
        dates->arrays[dates->held] = source;
        dates->numpy = 1;
    } else if (!dates->numpy) {
        const int numpy = is_ndarray(state, value);
        if (numpy < 0) {
            return NULL;
        }
        dates->numpy = numpy;
    }
    Py_buffer* view = &dates->views[dates->held];
    if (PyObject_GetBuffer(source, view, PyBUF_RECORDS_RO) < 0) {
        /* numpy refuses a buffer of datetime64 or object items: say what the items are. */
        if (PyErr_ExceptionMatches(PyExc_BufferError) || PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            PyObject* name = items_name(source, "?");
            if (name != NULL) {
                PyErr_Format(PyExc_TypeError,
                             "%s%s must hold integers (int8 to int64, uint8 to uint64), not %U",
                             argument, what, name);
                Py_DECREF(name);
            }
        }
        return NULL;
    }
    dates->held += 1;
    *kind = kind_of(view, source, argument, what);
    return *kind == 0 ? NULL : view;
}

static int is_array_like(PyObject* value) {
    return PyObject_CheckBuffer(value) || PyObject_HasAttrString(value, "__array__");
}

static void shape_text(const Py_buffer* view, char* text, size_t size) {
    size_t used = (size_t)snprintf(text, size, "(");
    for (int i = 0; i < view->ndim && used < size; ++i) {
        used +=
            (size_t)snprintf(text + used, size - used, i == 0 ? "%zd" : ", %zd", view->shape[i]);
    }
    if (used < size) {
        snprintf(text + used, size - used, view->ndim == 1 ? ",)" : ")");
    }
}

/* Rows: an array of shape (N, 3) with any strides, or 3N items in one dimension. */
static int read_rows(State* state, PyObject* value, const char* argument, Dates* dates) {
    int32_t kind;
    const Py_buffer* view = hold(state, dates, value, argument, "", &kind);
    if (view == NULL) {
        return -1;
    }
    const char* first = (const char*)view->buf;
    Py_ssize_t across, down;
    if (view->ndim == 2 && view->shape[1] == 3) {
        dates->count = view->shape[0];
        down = view->strides[0], across = view->strides[1];
    } else if (view->ndim == 1 && view->shape[0] % 3 == 0) {
        dates->count = view->shape[0] / 3;
        across = view->strides[0], down = 3 * across;
    } else {
        char shape[96];
        shape_text(view, shape, sizeof shape);
        PyErr_Format(PyExc_ValueError,
                     "%s must be rows of three (day, month, year): an array of shape (N, 3), "
                     "or N * 3 items in one dimension, not shape %s",
                     argument, shape);
        return -1;
    }
    const vintrel_field day = {first, down, kind}, month = {first + across, down, kind},
                        year = {first + 2 * across, down, kind};
    dates->dates.day = day, dates->dates.month = month, dates->dates.year = year;
    return 0;
}

/* Columns: a sequence of three one-dimensional arrays, days, months and years, of one length. */
static int read_columns(State* state, PyObject* columns, const char* argument, Dates* dates) {
    static const char* const names[3] = {": days", ": months", ": years"};
    vintrel_field* fields[3] = {&dates->dates.day, &dates->dates.month, &dates->dates.year};
    for (int i = 0; i < 3; ++i) {
        PyObject* column = PySequence_GetItem(columns, i);
        if (column == NULL) {
            return -1;
        }
        int32_t kind;
        const Py_buffer* view = hold(state, dates, column, argument, names[i], &kind);
        Py_DECREF(column);
        if (view == NULL) {
            return -1;
        }
        if (view->ndim != 1) {
            char shape[96];
            shape_text(view, shape, sizeof shape);
            PyErr_Format(PyExc_ValueError, "%s%s must be one-dimensional, not shape %s", argument,
                         names[i], shape);
            return -1;
        }
        if (i > 0 && view->shape[0] != dates->count) {
            PyErr_Format(PyExc_ValueError, "%s%s holds %zd values and days %zd", argument, names[i],
                         view->shape[0], dates->count);
            return -1;
        }
        dates->count = view->shape[0];
        const vintrel_field field = {view->buf, view->strides[0], kind};
        *fields[i] = field;
    }
    return 0;
}

/* dates or targets (rows or columns), or with `bound` also start or end, which may besides be
 * one date: a tuple, a Date, a datetime.date, or rows or columns of one date. One date serves
 * every row. */
static int read_dates(State* state, PyObject* value, const char* argument, int bound,
                      Dates* dates) {
    memset(dates, 0, sizeof *dates);
    int columns = 0;
    if ((PyTuple_Check(value) || PyList_Check(value)) && PySequence_Size(value) == 3) {
        columns = 1;
        for (int i = 0; i < 3 && columns; ++i) {
            PyObject* item = PySequence_GetItem(value, i);
            if (item == NULL) {
                return -1;
            }
            columns = is_array_like(item);
            Py_DECREF(item);
        }
    }
    if (columns) {
        if (read_columns(state, value, argument, dates) < 0) {
            return -1;
        }
    } else if (is_array_like(value)) {
        if (read_rows(state, value, argument, dates) < 0) {
            return -1;
        }
    } else if (bound) {
        Date date;
        if (read_date(state, value, argument, &date) < 0) {
            return -1;
        }
        dates->one[0] = date.day, dates->one[1] = date.month, dates->one[2] = date.year;
        const vintrel_field day = {&dates->one[0], 0, VINTREL_INT32},
                            month = {&dates->one[1], 0, VINTREL_INT32},
                            year = {&dates->one[2], 0, VINTREL_INT32};
        dates->dates.day = day, dates->dates.month = month, dates->dates.year = year;
        dates->count = -1;
        return 0;
    } else {
        type_error("%s must be rows of dates (a numpy array of shape (N, 3), an array.array or "
                   "memoryview of 3N integers) or columns (a sequence of three arrays: days, "
                   "months, years), not %U",
                   argument, value);
        return -1;
    }
    if (bound && dates->count == 1) {
        dates->dates.day.step = dates->dates.month.step = dates->dates.year.step = 0;
        dates->count = -1;
    }
    return 0;
}

/* Where the answers go: `out` when given (any writable buffer of at least count one-byte items:
 * contiguous, or one-dimensional with any step), else a new numpy bool array when an argument was
 * numpy's, else a new bytearray. */
typedef struct {
    PyObject* object;
    Py_buffer view;
    int held;
    uint8_t* bytes;
    Py_ssize_t step;
} Answers;

static int make_answers(State* state, PyObject* out, Py_ssize_t count, int numpy,
                        Answers* answers) {
    answers->held = 0;
    answers->step = 1;
    if (out == NULL || out == Py_None) {
        if (!numpy) {
            answers->object = PyByteArray_FromStringAndSize(NULL, count);
            if (answers->object == NULL) {
                return -1;
            }
            answers->bytes = (uint8_t*)PyByteArray_AsString(answers->object);
            return 0;
        }
        answers->object = PyObject_CallFunction(state->empty, "nO", count, state->bool_type);
        if (answers->object == NULL ||
            PyObject_GetBuffer(answers->object, &answers->view, PyBUF_WRITABLE) < 0) {
            return -1;
        }
        answers->held = 1;
        answers->bytes = (uint8_t*)answers->view.buf;
        return 0;
    }
    if (PyObject_GetBuffer(out, &answers->view, PyBUF_WRITABLE | PyBUF_RECORDS) < 0) {
        /* numpy says ValueError where the buffer protocol says BufferError. */
        if (PyErr_ExceptionMatches(PyExc_BufferError) || PyErr_ExceptionMatches(PyExc_TypeError) ||
            PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            type_error("%s must be a writable buffer of one-byte items (a numpy bool or uint8 "
                       "array, a bytearray), not %U",
                       "out", out);
        }
        return -1;
    }
    answers->held = 1;
    const Py_buffer* view = &answers->view;
    if (view->itemsize != 1) {
        PyObject* name = items_name(out, view->format == NULL ? "B" : view->format);
        if (name != NULL) {
            PyErr_Format(PyExc_TypeError,
                         "out must hold one-byte items (bool, uint8, int8), not %zd-byte ones "
                         "(%U)",
                         view->itemsize, name);
            Py_DECREF(name);
        }
        return -1;
    }
    const int contiguous = PyBuffer_IsContiguous(view, 'C');
    if (!contiguous && view->ndim != 1) {
        char shape[96];
        shape_text(view, shape, sizeof shape);
        PyErr_Format(PyExc_ValueError,
                     "out must be contiguous or one-dimensional, not a strided buffer of shape %s",
                     shape);
        return -1;
    }
    const Py_ssize_t items = contiguous ? view->len : view->shape[0];
    if (items < count) {
        PyErr_Format(PyExc_ValueError, "out holds %zd items, fewer than the %zd dates", items,
                     count);
        return -1;
    }
    if (!contiguous) {
        answers->step = view->strides[0];
    }
    Py_INCREF(out);
    answers->object = out;
    answers->bytes = (uint8_t*)view->buf;
    return 0;
}

/* The result object, or NULL (with answers' references dropped) on failure. */
static PyObject* finish(Answers* answers, int failed) {
    if (answers->held) {
        PyBuffer_Release(&answers->view);
        answers->held = 0;
    }
    if (failed) {
        Py_CLEAR(answers->object);
    }
    return answers->object;
}

/* A call over many dates: validity of dates[0], or ranges of dates[2] between dates[0] and
 * dates[1]. */
typedef struct {
    const vintrel_dates* dates[3];
    int range;
    uint8_t flag;
} Job;

static vintrel_field from_row(vintrel_field field, size_t first) {
    field.first = (const char*)field.first + (ptrdiff_t)first * field.step;
    return field;
}

static void run_rows(const Job* job, size_t first, size_t count, uint8_t* answers) {
    vintrel_dates part[3];
    for (int i = 0; i < 3 && job->dates[i] != NULL; ++i) {
        part[i].day = from_row(job->dates[i]->day, first);
        part[i].month = from_row(job->dates[i]->month, first);
        part[i].year = from_row(job->dates[i]->year, first);
    }
    if (job->range) {
        vintrel_in_range_many(&part[0], &part[1], &part[2], count, job->flag, answers);
    } else {
        vintrel_valid_many(&part[0], count, answers);
    }
}

/* Below this many dates the loop keeps the GIL: handing it over costs more than the loop. */
enum { kReleaseGil = 4096 };
/* Answers for a strided `out` are made this many at a time, then put in place. */
enum { kStaged = 4096 };

static void run(const Job* job, size_t count, const Answers* answers) {
    PyThreadState* saved = count >= kReleaseGil ? PyEval_SaveThread() : NULL;
    if (answers->step == 1) {
        run_rows(job, 0, count, answers->bytes);
    } else {
        uint8_t staged[kStaged];
        for (size_t first = 0; first < count; first += kStaged) {
            const size_t n = count - first < kStaged ? count - first : kStaged;
            run_rows(job, first, n, staged);
            for (size_t i = 0; i < n; ++i) {
                answers->bytes[(ptrdiff_t)(first + i) * answers->step] = staged[i];
            }
        }
    }
    if (saved != NULL) {
        PyEval_RestoreThread(saved);
    }
}

static PyObject* py_is_valid_date_many(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
    static const char* const names[] = {"dates", "out"};
    PyObject* bound[2];
    if (bind("is_valid_date_many", args, nargs, kwnames, names, 2, 1, 1, bound) < 0) {
        return NULL;
    }
    State* state = state_of(module);
    Dates dates;
    Answers answers = {.object = NULL};
    const int failed = read_dates(state, bound[0], "dates", 0, &dates) < 0 ||
                       make_answers(state, bound[1], dates.count, dates.numpy, &answers) < 0;
    if (!failed) {
        const Job job = {{&dates.dates, NULL, NULL}, 0, 0};
        run(&job, (size_t)dates.count, &answers);
    }
    release_dates(&dates);
    return finish(&answers, failed);
}

static PyObject* py_in_range_many(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    static const char* const names[] = {"start", "end", "targets", "allow_swap", "out"};
    PyObject* bound[5];
    if (bind("in_range_many", args, nargs, kwnames, names, 5, 3, 3, bound) < 0) {
        return NULL;
    }
    State* state = state_of(module);
    Dates dates[3];
    memset(dates, 0, sizeof dates);
    Answers answers = {.object = NULL};
    uint8_t flag;
    int failed = read_dates(state, bound[0], "start", 1, &dates[0]) < 0 ||
                 read_dates(state, bound[1], "end", 1, &dates[1]) < 0 ||
                 read_dates(state, bound[2], "targets", 0, &dates[2]) < 0 ||
                 read_flag(bound[3], &flag) < 0;
    const Py_ssize_t count = dates[2].count;
    for (int i = 0; i < 2 && !failed; ++i) {
        if (dates[i].count >= 0 && dates[i].count != count) {
            PyErr_Format(PyExc_ValueError, "%s holds %zd dates and targets %zd", names[i],
                         dates[i].count, count);
            failed = 1;
        }
    }
    const int numpy = dates[0].numpy | dates[1].numpy | dates[2].numpy;
    failed = failed || make_answers(state, bound[4], count, numpy, &answers) < 0;
    if (!failed) {
        const Job job = {{&dates[0].dates, &dates[1].dates, &dates[2].dates}, 1, flag};
        run(&job, (size_t)count, &answers);
    }
    for (int i = 0; i < 3; ++i) {
        release_dates(&dates[i]);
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
     "is_valid_date for each of N dates: rows, an array of shape (N, 3) (day, month, year) in\n"
     "any memory order or 3N items in one dimension, or columns, a sequence of three arrays\n"
     "(days, months, years), of any integer type; anything numpy reads as such an array\n"
     "(a pandas Series or DataFrame) too. The N answers are a numpy bool array when an\n"
     "argument is numpy's, else a bytearray of 0 and 1, or are written into out (any\n"
     "writable buffer of at least N one-byte items), which is returned."},
    {"in_range_many", (PyCFunction)(void (*)(void))py_in_range_many, METH_FASTCALL | METH_KEYWORDS,
     "in_range_many(start, end, targets, *, allow_swap=False, out=None)\n--\n\n"
     "in_range for each of N targets, given as dates are for is_valid_date_many. start and\n"
     "end are each one date (a tuple, a Date, a datetime.date or an array of one date),\n"
     "which serves every row, or N dates as targets are. The answers are as\n"
     "is_valid_date_many gives them."},
    {NULL, NULL, 0, NULL},
};

#if defined(VINTREL_WHEEL_LIBRARY)
/* The wheel's library, by its own name through this module's run path, and both functions from
 * that file's handle. */
static int load_library(void) {
    void* library = dlopen(VINTREL_WHEEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library != NULL) {
        /* POSIX makes dlsym's object pointer a function's address; ISO C has no cast for it. */
        void* valid = dlsym(library, "is_valid_date");
        void* in_range = dlsym(library, "vintrel");
        if (valid != NULL && in_range != NULL) {
            memcpy(&one_valid, &valid, sizeof valid);
            memcpy(&one_in_range, &in_range, sizeof in_range);
        }
    }
    if (one_valid == NULL || one_in_range == NULL) {
        const char* reason = dlerror();
        PyErr_Format(PyExc_ImportError, "vintrel cannot load its library %s: %s",
                     VINTREL_WHEEL_LIBRARY, reason == NULL ? "no such function" : reason);
        return -1;
    }
    return 0;
}
#else
static int load_library(void) {
    return 0;
}
#endif

static int exec_module(PyObject* module) {
    if (load_library() < 0) {
        return -1;
    }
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
    Py_VISIT(state->ndarray);
    Py_VISIT(state->asarray);
    Py_VISIT(state->empty);
    Py_VISIT(state->bool_type);
    return 0;
}

static int clear(PyObject* module) {
    State* state = state_of(module);
    Py_CLEAR(state->date_type);
    for (int i = 0; i < 3; ++i) {
        Py_CLEAR(state->fields[i]);
    }
    Py_CLEAR(state->allow_swap);
    Py_CLEAR(state->ndarray);
    Py_CLEAR(state->asarray);
    Py_CLEAR(state->empty);
    Py_CLEAR(state->bool_type);
    return 0;
}

static void free_module(void* module) {
    clear((PyObject*)module);
}

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "vintrel._vintrel",
    "The vintrel C library's two questions, for one date or columns of dates.",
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
