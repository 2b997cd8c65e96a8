/*
 * Keeps an in-memory BSON document whose elements stay in insertion order, while a parallel index
 * sorted by key gives binary-search lookup with a one-entry cache. Presence is decided by a
 * generation counter: each Load bumps it, so every earlier element turns invisible until the load
 * or a SetItem stamps it with the current generation, and slots are never removed. Load walks the
 * encoded elements through TBSONCursor. It builds arrays on an explicit stack of frames and loads
 * embedded documents by a nested Load that shares the reader. Free functions build documents from
 * flat key/value lists or from one command member.
 */
#include "mongo/BSONDocument.h"

#include <cstdio>
#include <cstring>

#include "app/base/TextUtils.h"
#include "mongo/BSONWriter.h"

namespace vod {
namespace {

// A single static Null lets Item return a reference for absent keys.
const TVariant& NullValue() {
  static const TVariant null = TVariant::Null();
  return null;
}

// The uppercase GUID text of 16 bytes in GUID memory order.
std::string GuidText(std::string_view b) {
  // The first three GUID fields are stored little-endian: bytes b0..b15 come out as
  // b3b2b1b0-b5b4-b7b6-b8b9-b10..b15, with a dash before output positions 4, 6, 8 and 10.
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += HexText(b.substr(static_cast<std::size_t>(order[i]), 1));
  }
  text += '}';
  return text;
}

// The names of the types the loader refuses, for their messages.
const char* KnownTypeName(TBSONType type) {
  // This is only a suffix for ReadValue's error message; other types get none.
  switch (type) {
    case TBSONType::Undefined:
      return " (undefined)";
    case TBSONType::DBPointer:
      return " (DBPointer)";
    case TBSONType::Decimal128:
      return " (decimal128)";
    default:
      return "";
  }
}

class TBSONDocument final : public IBSONDocument {
 public:
  const TVariant& Item(std::string_view key) const override {
    const int index = Lookup(key);
    if (index < 0) return NullValue();
    const Element& e = elements_[static_cast<std::size_t>(index)];
    // An element from an older generation is a key the last Load did not contain, so it reads as
    // Null.
    return e.Generation == generation_ ? e.Value : NullValue();
  }

  TVariant* Find(std::string_view key) override {
    const int index = Lookup(key);
    if (index < 0) return nullptr;
    Element& e = elements_[static_cast<std::size_t>(index)];
    return e.Generation == generation_ ? &e.Value : nullptr;
  }

  // Slot finds or creates the element; stamping the current generation makes a new or stale key
  // present again, at its old position.
  void SetItem(std::string_view key, TVariant value) override {
    Element& e = Slot(key);
    e.Value = std::move(value);
    e.Generation = generation_;
    dirty_ = true;
  }

  std::vector<TKeyValue> ToKeyValueArray() const override {
    std::vector<TKeyValue> pairs;
    pairs.reserve(elements_.size());
    for (const Element& e : elements_)
      if (e.Generation == generation_) pairs.push_back({e.Key, e.Value});
    return pairs;
  }

  void ForEach(
      const std::function<void(const std::string&, const TVariant&)>& visit) const override {
    for (const Element& e : elements_)
      if (e.Generation == generation_) visit(e.Key, e.Value);
  }

  // Counts by scanning, since stale slots stay in elements_.
  std::size_t Count() const override {
    std::size_t n = 0;
    for (const Element& e : elements_)
      if (e.Generation == generation_) ++n;
    return n;
  }

  std::string FirstKey() const override {
    for (const Element& e : elements_)
      if (e.Generation == generation_) return e.Key;
    return "";
  }

  // Generations are left alone, so present keys stay present with Empty values, and embedded
  // documents keep their objects for the next Load.
  void Clear() override {
    dirty_ = false;
    for (Element& e : elements_) {
      if (IBSONDocument* doc = e.Value.Document())
        doc->Clear();
      else
        e.Value = TVariant();
    }
    cacheFound_ = false;
  }

  bool IsDirty() const override { return dirty_; }

  std::uint64_t GetSizeMax() const override { throw EInvalidOperation("Not implemented"); }

  void Save(TBSONWriter& writer, bool clearDirty) override {
    // Refuses to open another level once the writer is already kMaxBSONNesting deep.
    if (static_cast<int>(writer.Depth()) >= kMaxBSONNesting)
      throw EBSONException("BSON document nested too deeply");
    writer.BeginDocument();
    // Stale elements are skipped, so only what the last Load and later SetItem calls made present
    // is written.
    for (const Element& e : elements_)
      if (e.Generation == generation_) writer.AppendValue(e.Key, e.Value, true, clearDirty);
    writer.End();
    if (clearDirty) dirty_ = false;
  }

  void Load(TBSONReader& reader) override;

 private:
  // Present exactly when Generation equals the document's generation_.
  struct Element {
    int Generation = 0;
    std::string Key;
    TVariant Value;
  };

  // Binary search over the sorted index with a one-entry cache; returns the element index or -1
  // and remembers the insertion position.
  int Lookup(std::string_view key) const {
    // Cache hit: the last found or created element still has this key. cachePosition_ is not
    // refreshed, which only misses use.
    if (cacheFound_ && static_cast<std::size_t>(cacheElement_) < elements_.size() &&
        elements_[static_cast<std::size_t>(cacheElement_)].Key == key)
      return cacheElement_;
    int low = 0;
    int high = static_cast<int>(sorted_.size()) - 1;
    // A miss must not leave the cache claiming a find; every probe below overwrites cacheElement_.
    cacheFound_ = false;
    while (high >= low) {
      const int middle = (low + high) / 2;
      const int element = sorted_[static_cast<std::size_t>(middle)];
      cacheElement_ = element;
      const int c = key.compare(elements_[static_cast<std::size_t>(element)].Key);
      if (c == 0) {
        cachePosition_ = middle;
        cacheFound_ = true;
        return element;
      }
      if (c < 0)
        high = middle - 1;
      else
        low = middle + 1;
    }
    // low is where key belongs in sorted_: with sorted keys a and c, looking up b ends with low 1,
    // between them. Slot reads this right after the miss.
    cachePosition_ = low;
    return -1;
  }

  Element& Slot(std::string_view key) {
    int index = Lookup(key);
    if (index < 0) {
      // Both vectors grow together in steps of 32 entries.
      if (elements_.size() == elements_.capacity()) {
        elements_.reserve(elements_.size() + 32);
        sorted_.reserve(elements_.size() + 32);
      }
      index = static_cast<int>(elements_.size());
      // The new slot starts one generation behind, so it stays invisible until the caller stamps
      // it, as SetItem does.
      elements_.push_back(Element{generation_ - 1, std::string(key), TVariant()});
      // Inserting at the miss's position keeps sorted_ ordered by key; the cache then points at
      // the new element.
      sorted_.insert(sorted_.begin() + cachePosition_, index);
      cacheElement_ = index;
      cacheFound_ = true;
    }
    return elements_[static_cast<std::size_t>(index)];
  }

  TVariant ReadValue(TBSONCursor& in, TBSONType type, std::size_t elementOffset,
                     std::string_view key, bool inArray, TBSONReader& reader);

  // elements_ holds every key ever assigned, in insertion order; sorted_ holds indexes into it,
  // ordered by key.
  std::vector<Element> elements_;
  std::vector<int> sorted_;
  int generation_ = 0;
  bool dirty_ = false;
  // Mutable because const lookups update the cache.
  mutable int cacheElement_ = 0;
  mutable int cachePosition_ = 0;
  mutable bool cacheFound_ = false;
};

TVariant TBSONDocument::ReadValue(TBSONCursor& in, TBSONType type, std::size_t elementOffset,
                                  std::string_view key, bool inArray, TBSONReader& reader) {
  switch (type) {
    case TBSONType::Double:
      return in.Double();
    case TBSONType::String:
      return std::string(in.String(elementOffset));
    case TBSONType::Document: {
      // Embedded document: loaded by its own Load, limited to this document's bytes.
      TDocumentRef target;
      // Inside an array there is no slot for the key, so array members are always new documents.
      // Outside one, an existing embedded document under this key, even a stale one, is reloaded
      // in place.
      if (!inArray) {
        const int index = Lookup(key);
        if (index >= 0) {
          const TVariant& existing = elements_[static_cast<std::size_t>(index)].Value;
          if (existing.Document()) target = existing.Get<TDocumentRef>();
        }
      }
      const bool reload = target != nullptr;
      if (!target) target = std::make_shared<TBSONDocument>();
      // The nested Load checks its declared length against this document's end and moves the
      // shared reader past the embedded document, where the cursor then continues.
      const std::size_t savedLimit = reader.Limit();
      reader.SetLimit(in.End());
      target->Load(reader);
      reader.SetLimit(savedLimit);
      if (reload) {
        // The nested Load changed only the child, so the slot is looked up again and stamped
        // present; the Empty return tells Load not to replace it.
        Element& e = elements_[static_cast<std::size_t>(Lookup(key))];
        e.Generation = generation_;
        return TVariant();  // already in place
      }
      return target;
    }
    case TBSONType::Binary: {
      const TBSONCursor::TBinaryView binary = in.Binary(elementOffset);
      // Both UUID subtypes become braced GUID text; the cursor already required 16 bytes.
      if (binary.Subtype == bsOldUuid || binary.Subtype == bsUuid) return GuidText(binary.Data);
      // The old binary subtype repeats the length of the bytes that follow.
      if (binary.Subtype == bsOldBinary)
        return TBinary{binary.Subtype, std::string(binary.Data.substr(4))};
      return TBinary{binary.Subtype, std::string(binary.Data)};
    }
    case TBSONType::ObjectId: {
      TObjectId id;
      std::string_view bytes = in.Bytes(12);
      std::memcpy(id.Bytes.data(), bytes.data(), 12);
      return id;
    }
    case TBSONType::Bool:
      return in.Bool(elementOffset);
    case TBSONType::DateTime:
      return TDateValue{in.Int64()};
    case TBSONType::Null:
      return TVariant::Null();
    case TBSONType::Regex: {
      std::string pattern(in.CString("regular expression", elementOffset));
      std::string options(in.CString("regular expression", elementOffset));
      return TBSONRegex{std::move(pattern), std::move(options)};
    }
    case TBSONType::Code:
      return TCode{std::string(in.String(elementOffset))};
    case TBSONType::Symbol:
      return TSymbol{std::string(in.String(elementOffset))};
    case TBSONType::CodeWithScope:
      throw EInvalidOperation(
          "Not Implemented: BSON element type 0F (JavaScript code with scope) at offset " +
          BSONOffsetText(elementOffset));
    case TBSONType::Int32:
      return in.Int32();
    case TBSONType::Timestamp: {
      TTimestamp ts;
      // The increment comes first in the eight bytes, then the time.
      ts.Increment = static_cast<std::uint32_t>(in.Int32());
      ts.Time = static_cast<std::uint32_t>(in.Int32());
      return ts;
    }
    case TBSONType::Int64:
      return in.Int64();
    case TBSONType::MaxKey:
      return TMaxKey{};
    case TBSONType::MinKey:
      return TMinKey{};
    // Undefined, DBPointer, Decimal128 and any unknown type byte end here; KnownTypeName names the
    // first three.
    default:
      throw EBSONException("Unknown BSON element type " +
                               HexNumber(static_cast<std::uint8_t>(type), 2) + KnownTypeName(type) +
                               " at offset " + BSONOffsetText(elementOffset),
                           elementOffset);
  }
}

void TBSONDocument::Load(TBSONReader& reader) {
  // Bumping first makes every current element stale until this load sees its key again.
  ++generation_;
  cacheFound_ = false;
  // Depth lives in the shared reader, so recursive Loads and open arrays share one count; each
  // level gives it back when it closes.
  if (++reader.Depth > kMaxBSONNesting) throw EBSONException("BSON document nested too deeply");
  const std::size_t start = reader.Position();
  // end is one past the terminator; the cursor refuses to read at or beyond it.
  const std::size_t end = OpenBSONDocument(reader);
  TBSONCursor in(reader, start, end);

  // Arrays are read in this same loop, not by recursion. Each open array is a frame collecting its
  // values, and LengthStart with Declared let its terminator check the byte count.
  struct ArrayFrame {
    std::string Key;
    TVarArray Values;
    std::size_t LengthStart;  // position of the array's length field
    std::size_t Declared;
  };
  std::vector<ArrayFrame> arrays;
  bool terminated = false;

  while (in.Pos() < end) {
    const std::size_t elementOffset = in.StartElement();
    const auto type = static_cast<TBSONType>(in.Byte());
    if (type == TBSONType::EndOfDocument) {
      if (!arrays.empty()) {
        ArrayFrame frame = std::move(arrays.back());
        arrays.pop_back();
        // Bytes from the length field through the terminator. For example, an empty array has four
        // length bytes and the terminator, so consumed is 5 and declared is 5.
        const std::size_t consumed = in.Pos() - frame.LengthStart;
        if (frame.Declared != consumed)
          throw EBSONException(std::string(frame.Declared < consumed ? "More" : "Less") +
                                   " BSON array data than declared at offset " +
                                   BSONOffsetText(elementOffset),
                               elementOffset);
        if (!arrays.empty())
          arrays.back().Values.Items.emplace_back(std::move(frame.Values));
        else
          SetItem(frame.Key, TVariant(std::move(frame.Values)));
        --reader.Depth;
        continue;
      }
      // A terminator before the declared end means the length promised more than the elements
      // hold.
      if (in.Pos() != end) throw EBSONException("Less BSON data than declared", elementOffset);
      terminated = true;
      break;
    }
    std::string_view key = in.CString("key", elementOffset);
    if (!arrays.empty()) {
      // Array keys must count up from "0": the expected key is the number of values already
      // collected.
      const std::string expected = std::to_string(arrays.back().Values.Items.size());
      if (key != expected)
        throw EBSONException("Unexpected BSON array index key: \"" + std::string(key) + "\"<>\"" +
                                 expected + "\" at offset " + BSONOffsetText(elementOffset),
                             elementOffset);
    }
    if (type == TBSONType::Array) {
      // EmbeddedLength checks the length field without moving, so Int32 consumes it afterwards.
      const std::size_t lengthStart = in.Pos();
      const std::size_t declaredArray = in.EmbeddedLength(type, elementOffset);
      in.Int32();
      if (++reader.Depth > kMaxBSONNesting) throw EBSONException("BSON document nested too deeply");
      arrays.push_back({std::string(key), TVarArray{}, lengthStart, declaredArray});
      continue;
    }
    // Passing whether an array is open keeps ReadValue from reusing a slot named like an array
    // index.
    TVariant value = ReadValue(in, type, elementOffset, key, !arrays.empty(), reader);
    if (!arrays.empty()) {
      TVarArray& values = arrays.back().Values;
      // The array's ElementType is the kind of its first value, widened to varVariant once another
      // kind appears.
      const TVarType kind = value.VarType();
      if (values.Items.empty())
        values.ElementType = kind;
      else if (values.ElementType != kind)
        values.ElementType = varVariant;
      if (values.Items.size() == values.Items.capacity())
        values.Items.reserve(values.Items.size() + 256);
      values.Items.push_back(std::move(value));
    } else if (!(type == TBSONType::Document && value.IsEmpty())) {
      SetItem(key, std::move(value));
    }
  }
  // Running out of bytes without a terminator means the elements overran the declared length.
  if (!terminated) throw EBSONException("More BSON data than declared", in.Offset());
  --reader.Depth;
  // A finished load leaves the document clean, although the SetItem calls above set dirty_.
  dirty_ = false;
}

}  // namespace

void IBSONDocument::LoadFromBytes(std::string_view bson) {
  TBSONReader reader(bson);
  Load(reader);
  // Trailing bytes after the one document are refused.
  if (reader.Position() != bson.size())
    throw EBSONException("Data past the end of the BSON document");
}

std::string IBSONDocument::SaveToBytes(bool clearDirty) {
  std::string bytes;
  TBSONWriter writer(bytes);
  Save(writer, clearDirty);
  return bytes;
}

TDocumentRef NewBSONDocument() {
  return std::make_shared<TBSONDocument>();
}

TDocumentRef BuildBSONDocument(const std::vector<TVariant>& list) {
  TDocumentRef result = NewBSONDocument();
  // Open documents, root first; raw pointers suffice because each child is held by its parent.
  std::vector<IBSONDocument*> stack;
  stack.reserve(8);
  stack.push_back(result.get());
  std::size_t i = 0;
  while (i < list.size()) {
    const std::string key = list[i].ToText();
    if (key == "]") {
      // The root is never popped, so a surplus "]" is ignored.
      if (stack.size() > 1) stack.pop_back();
      ++i;
      continue;
    }
    if (key == "[")
      throw Exception("BSON builder: embedded document needs key at index " + std::to_string(i));
    // Only a text "[" in value position opens a document; the key itself can be any value turned
    // into text.
    if (i + 1 < list.size() && list[i + 1].IsText() && list[i + 1].Text() == "[") {
      TDocumentRef child = NewBSONDocument();
      stack.back()->SetItem(key, child);
      if (stack.size() == stack.capacity()) stack.reserve(stack.size() + 8);
      stack.push_back(child.get());
      i += 2;
      continue;
    }
    if (i + 1 >= list.size()) throw Exception("BSON builder: last key is missing value");
    stack.back()->SetItem(key, list[i + 1]);
    i += 2;
  }
  return result;
}

TDocumentRef NewCommandDocument(std::string_view command, TVariant value) {
  TDocumentRef result = NewBSONDocument();
  result->SetItem(command, std::move(value));
  return result;
}

TVarArray MakeVarArray(std::vector<TVariant> items) {
  TVarArray array;
  // ElementType ends as the shared kind of all items, or varVariant when they differ; an empty
  // list leaves TVarArray's default.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TVarType kind = items[i].VarType();
    if (i == 0)
      array.ElementType = kind;
    else if (array.ElementType != kind)
      array.ElementType = varVariant;
  }
  array.Items = std::move(items);
  return array;
}

}  // namespace vod
