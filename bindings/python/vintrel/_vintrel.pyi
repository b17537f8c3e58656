import datetime
from typing import Any, Optional, Tuple, TypeVar, Union

from . import Date

DateLike = Union[Date, datetime.date, Tuple[int, int, int]]
_Out = TypeVar("_Out")

def is_valid_date(date: DateLike) -> bool: ...
def in_range(start: DateLike, end: DateLike, target: DateLike, *,
             allow_swap: object = False) -> bool: ...
def is_valid_date_many(dates: Any, *, out: Optional[_Out] = None) -> Union[bytearray, _Out]: ...
def in_range_many(start: Any, end: Any, targets: Any, *, allow_swap: object = False,
                  out: Optional[_Out] = None) -> Union[bytearray, _Out]: ...
