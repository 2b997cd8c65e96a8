#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vod {

struct TColumnType;
using TColumnTypeRef = std::shared_ptr<const TColumnType>;

// What a source knows of the type of one of its columns: enough for a writer to decide, once per
// column, what each value becomes. The numbers are the source's own; for PostgreSQL the type's
// OID (pg_type.oid) and its type modifier (-1 when there is none). A domain is described by the
// type it is based on.
struct TColumnType {
  enum class TShape : std::uint8_t {
    Scalar,     // a base type, an enum, a range, or anything else the source prints as one text
    Array,      // elements of the type Element, separated by Delimiter in the text form
    Composite,  // a row of the named Attributes
  };

  std::uint32_t Oid = 0;
  std::int32_t Modifier = -1;
  TShape Shape = TShape::Scalar;
  // The type's name as the source calls it ("numeric", "mood"), for messages.
  std::string Name;
  // Arrays.
  TColumnTypeRef Element;
  char Delimiter = ',';
  // Composite types, in attribute order.
  struct TAttribute {
    std::string Name;
    TColumnTypeRef Type;
  };
  std::vector<TAttribute> Attributes;
};

}  // namespace vod
