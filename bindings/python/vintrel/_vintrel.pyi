import datetime
from typing import Any, Optional, Tuple, TypeVar, Union

from . import Date

DateLike = Union[Date, datetime.date, Tuple[int, int, int]]
# Rows (an array of shape (N, 3), 3N items in one dimension) or columns (days, months, years) of
# any integer type: anything with the buffer protocol, or that numpy reads as an array.
Dates = Any
_Out = TypeVar("_Out")

def is_valid_date(date: DateLike) -> bool: ...
def in_range(start: DateLike, end: DateLike, target: DateLike, *,
             allow_swap: object = False) -> bool: ...
def is_valid_date_many(dates: Dates, *, out: Optional[_Out] = None) -> Union[bytearray, Any, _Out]: ...
def in_range_many(start: Union[DateLike, Dates], end: Union[DateLike, Dates], targets: Dates, *,
                  allow_swap: object = False,
                  out: Optional[_Out] = None) -> Union[bytearray, Any, _Out]: ...
