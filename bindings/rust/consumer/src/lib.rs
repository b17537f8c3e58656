//! A user's crate that calls vintrel; its tests are in tests/.
