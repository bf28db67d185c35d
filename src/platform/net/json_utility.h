// Fills a record's fields by name from JSON text, with the same field registry that scene files
// use (a struct with `static void Reflect(mb::Reflector&)`). Members the record does not know are
// skipped; a member of the wrong type, text that is not JSON, or a top level that is not an
// object rejects the whole text with a one-line error.
//
//   struct Details { std::string PackageName; static void Reflect(mb::Reflector& r) {
//     r.Field("PackageName", &Details::PackageName); } };
//   Details d;
//   std::string error;
//   if (!mb::JsonUtility::FromJson(text, d, error)) mb::Log::Warn(error);
#pragma once

#include <string>
#include <vector>

#include "platform/scene/reflection.h"

namespace mb {

class JsonUtility {
 public:
  // Fills `out` from text that must be a JSON array of records (nothing else around it).
  template <class T>
  requires IsRecord<T>
  [[nodiscard]] static bool FromJsonArray(const std::string& text, std::vector<T>& out,
                                          std::string& error,
                                          const std::string& label = "JSON text") {
    Json doc;
    if (!Parse(text, label, doc, error)) return false;
    if (!doc.is_array()) {
      error = label + ": expected a JSON array [...], got " + doc.type_name();
      return false;
    }
    std::vector<T> values;
    Context ctx;
    FieldCodec<std::vector<T>>::Read(doc, values, ctx);
    if (ctx.failed()) {
      error = label + ": " + ctx.error();
      return false;
    }
    out = std::move(values);
    return true;
  }

  // `label` names the text in the error (an address, a file).
  template <class T>
  requires IsRecord<T>
  [[nodiscard]] static bool FromJson(const std::string& text, T& out, std::string& error,
                                     const std::string& label = "JSON text") {
    Json doc;
    if (!Parse(text, label, doc, error)) return false;
    T value{};
    Context ctx;
    FieldCodec<T>::Read(doc, value, ctx);
    if (ctx.failed()) {
      error = label + ": " + ctx.error();
      return false;
    }
    out = std::move(value);
    return true;
  }

 private:
  // Lenient reader: no references into files, unknown members skipped.
  class Context final : public ReadContext {
   public:
    Context() { SetSkipUnknownFields(true); }
    GameObject* ResolvePath(const std::string&) override { return nullptr; }
    GameObject* ResolveTemplate(const std::string&) override { return nullptr; }
  };
  static bool Parse(const std::string& text, const std::string& label, Json& out,
                    std::string& error);
};

}  // namespace mb
