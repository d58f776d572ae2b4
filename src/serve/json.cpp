/*
 * Appends JSON text to one string, where two flags decide if a comma goes before the next key or
 * value; brackets are not checked for pairing.
 */
#include "serve/json.h"


#include "text/escape.h"
#include "text/format.h"

namespace vando {

void Json::Comma() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_) out_ += ',';
  first_ = false;
}

Json& Json::Open(char bracket) {
  Comma();
  out_ += bracket;
  first_ = true;
  return *this;
}

Json& Json::Close(char bracket) {
  out_ += bracket;
  // What was just closed is itself a value of the enclosing level, so one flag serves any depth.
  first_ = false;
  return *this;
}

Json& Json::Key(std::string_view k) {
  Comma();
  out_ += JsonString(k);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

Json& Json::Str(std::string_view s) {
  Comma();
  out_ += JsonString(s);
  return *this;
}

Json& Json::Fig(float v) {
  const std::string s = Shortest(v);
  // Null() places its own comma, hence the return before Comma().
  if (s.empty()) return Null();
  Comma();
  out_ += s;
  return *this;
}

Json& Json::Int(long long v) {
  Comma();
  out_ += std::to_string(v);
  return *this;
}

Json& Json::Bool(bool b) {
  Comma();
  out_ += b ? "true" : "false";
  return *this;
}

Json& Json::Null() {
  Comma();
  out_ += "null";
  return *this;
}

Json& Json::Raw(std::string_view json) {
  Comma();
  out_ += json;
  return *this;
}

}  // namespace vando
