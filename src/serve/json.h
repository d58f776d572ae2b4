// JSON written as it is built, every string through the one escaper:
//   Json j; j.Open('{'); j.Key("name").Str(s); j.Key("tpa").Num(t); j.Close('}');
#pragma once

#include <string>
#include <string_view>

namespace vando {

class Json {
 public:
  Json& Open(char bracket);   // '{' or '['
  Json& Close(char bracket);  // '}' or ']'
  Json& Key(std::string_view k);
  Json& Str(std::string_view s);
  Json& Fig(float v);         // a figure in the spreadsheet rows' shortest form
  Json& Int(long long v);
  Json& Bool(bool b);
  Json& Null();
  // A value of JSON text made elsewhere by this writer.
  Json& Raw(std::string_view json);
  const std::string& str() const { return out_; }

 private:
  void Comma();
  std::string out_;
  bool first_ = true;  // no value yet in the open object or array
  bool afterKey_ = false;
};

}  // namespace vando
