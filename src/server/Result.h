// Errors as values for everything that comes from outside: a refusal carries the reason shown to
// the player and written to the log.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace server {

// Success, or a refusal with its reason ("Insufficient balance").
class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Refuse(std::string reason) { return Status(std::move(reason)); }

  bool ok() const { return !reason_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The reason of a refusal; empty text for success.
  const std::string& reason() const {
    static const std::string none;
    return reason_ ? *reason_ : none;
  }

 private:
  Status() = default;
  explicit Status(std::string reason) : reason_(std::move(reason)) {}
  std::optional<std::string> reason_;
};

// A value, or a refusal with its reason.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)), status_(Status::Ok()) {}  // NOLINT: implicit on purpose
  Result(Status refusal) : status_(std::move(refusal)) {}               // NOLINT: implicit on purpose

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  const std::string& reason() const { return status_.reason(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace server
