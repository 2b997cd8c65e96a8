#include "mongo/BSONDocument.h"

#include <cstdio>
#include <cstring>

#include "app/base/Utf8.h"
#include "mongo/BSONWriter.h"

namespace vod {
namespace {

std::string Hex8(std::size_t offset) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(offset));
  return buffer;
}

std::string Hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFF);
  return buffer;
}

const TVariant& NullValue() {
  static const TVariant null = TVariant::Null();
  return null;
}

// The uppercase GUID text of 16 bytes in GUID memory order.
std::string GuidText(std::string_view b) {
  static const char digits[] = "0123456789ABCDEF";
  const auto at = [&](int i) { return static_cast<unsigned char>(b[static_cast<std::size_t>(i)]); };
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[at(order[i]) >> 4];
    text += digits[at(order[i]) & 15];
  }
  text += '}';
  return text;
}

const char* KnownTypeName(std::uint8_t type) {
  switch (type) {
    case 0x06:
      return " (undefined)";
    case 0x0C:
      return " (DBPointer)";
    case 0x13:
      return " (decimal128)";
    default:
      return "";
  }
}

// Reads the elements of one document within [start, end) of the reader's buffer.
class TElementReader {
 public:
  TElementReader(TBSONReader& reader, std::size_t start, std::size_t end)
      : data_(reader.Data()), reader_(reader), start_(start), end_(end) {}

  std::size_t Pos() const { return reader_.Position(); }
  std::size_t Offset() const { return reader_.Position() - start_; }
  std::size_t End() const { return end_; }

  void Need(std::size_t count) const {
    if (count > end_ - reader_.Position()) throw EBSONException("More BSON data than declared");
  }
  std::uint8_t Byte() {
    Need(1);
    const auto b = static_cast<std::uint8_t>(data_[reader_.Position()]);
    reader_.SetPosition(reader_.Position() + 1);
    return b;
  }
  std::int32_t Int32() {
    Need(4);
    const std::int32_t v = GetInt32LE(data_.data() + reader_.Position());
    reader_.SetPosition(reader_.Position() + 4);
    return v;
  }
  std::int64_t Int64() {
    Need(8);
    const std::int64_t v = GetInt64LE(data_.data() + reader_.Position());
    reader_.SetPosition(reader_.Position() + 8);
    return v;
  }
  std::string_view Bytes(std::size_t count) {
    Need(count);
    std::string_view bytes = data_.substr(reader_.Position(), count);
    reader_.SetPosition(reader_.Position() + count);
    return bytes;
  }
  // NUL-terminated UTF-8 text.
  std::string_view CString(const char* what, std::size_t elementOffset) {
    const std::size_t from = reader_.Position();
    const void* nul = std::memchr(data_.data() + from, 0, end_ - from);
    if (!nul) throw EBSONException("More BSON data than declared");
    const std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(nul) - (data_.data() + from));
    std::string_view text = data_.substr(from, length);
    reader_.SetPosition(from + length + 1);
    if (!utf8::IsValid(text))
      throw EBSONException(std::string("Invalid UTF-8 in BSON ") + what + " at offset " +
                           Hex8(elementOffset));
    return text;
  }
  // int32 length L (at least 1), L - 1 bytes of UTF-8, a NUL byte.
  std::string_view String(std::size_t elementOffset) {
    const std::int32_t length = Int32();
    if (length < 1)
      throw EBSONException("Invalid BSON string length " + std::to_string(length) + " at offset " +
                           Hex8(elementOffset));
    std::string_view text = Bytes(static_cast<std::size_t>(length) - 1);
    if (Byte() != 0)
      throw EBSONException("BSON string incorrectly terminated at offset " + Hex8(elementOffset));
    if (!utf8::IsValid(text))
      throw EBSONException("Invalid UTF-8 in BSON string at offset " + Hex8(elementOffset));
    return text;
  }

 private:
  std::string_view data_;
  TBSONReader& reader_;
  std::size_t start_;
  std::size_t end_;
};

class TBSONDocument final : public IBSONDocument {
 public:
  const TVariant& Item(std::string_view key) const override {
    const int index = Lookup(key);
    if (index < 0) return NullValue();
    const Element& e = elements_[static_cast<std::size_t>(index)];
    return e.Generation == generation_ ? e.Value : NullValue();
  }

  TVariant* Find(std::string_view key) override {
    const int index = Lookup(key);
    if (index < 0) return nullptr;
    Element& e = elements_[static_cast<std::size_t>(index)];
    return e.Generation == generation_ ? &e.Value : nullptr;
  }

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
    if (static_cast<int>(writer.Depth()) >= kMaxBSONNesting)
      throw EBSONException("BSON document nested too deeply");
    writer.BeginDocument();
    for (const Element& e : elements_)
      if (e.Generation == generation_) writer.AppendValue(e.Key, e.Value, true, clearDirty);
    writer.End();
    if (clearDirty) dirty_ = false;
  }

  void Load(TBSONReader& reader) override;

 private:
  struct Element {
    int Generation = 0;
    std::string Key;
    TVariant Value;
  };

  // Binary search over the sorted index with a one-entry cache; returns the element index or -1
  // and remembers the insertion position.
  int Lookup(std::string_view key) const {
    if (cacheFound_ && static_cast<std::size_t>(cacheElement_) < elements_.size() &&
        elements_[static_cast<std::size_t>(cacheElement_)].Key == key)
      return cacheElement_;
    int low = 0;
    int high = static_cast<int>(sorted_.size()) - 1;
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
    cachePosition_ = low;
    return -1;
  }

  Element& Slot(std::string_view key) {
    int index = Lookup(key);
    if (index < 0) {
      if (elements_.size() == elements_.capacity()) {
        elements_.reserve(elements_.size() + 32);
        sorted_.reserve(elements_.size() + 32);
      }
      index = static_cast<int>(elements_.size());
      elements_.push_back(Element{generation_ - 1, std::string(key), TVariant()});
      sorted_.insert(sorted_.begin() + cachePosition_, index);
      cacheElement_ = index;
      cacheFound_ = true;
    }
    return elements_[static_cast<std::size_t>(index)];
  }

  TVariant ReadValue(TElementReader& in, std::uint8_t type, std::size_t elementOffset,
                     std::string_view key, bool inArray, TBSONReader& reader);

  std::vector<Element> elements_;
  std::vector<int> sorted_;
  int generation_ = 0;
  bool dirty_ = false;
  mutable int cacheElement_ = 0;
  mutable int cachePosition_ = 0;
  mutable bool cacheFound_ = false;
};

TVariant TBSONDocument::ReadValue(TElementReader& in, std::uint8_t type, std::size_t elementOffset,
                                  std::string_view key, bool inArray, TBSONReader& reader) {
  switch (type) {
    case 0x01: {
      const std::int64_t bits = in.Int64();
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 0x02:
      return std::string(in.String(elementOffset));
    case 0x03: {
      // Embedded document: loaded by its own Load, limited to this document's bytes.
      TDocumentRef target;
      if (!inArray) {
        const int index = Lookup(key);
        if (index >= 0) {
          const TVariant& existing = elements_[static_cast<std::size_t>(index)].Value;
          if (existing.Document()) target = existing.Get<TDocumentRef>();
        }
      }
      const bool reload = target != nullptr;
      if (!target) target = std::make_shared<TBSONDocument>();
      const std::size_t savedLimit = reader.Limit();
      reader.SetLimit(in.End());
      target->Load(reader);
      reader.SetLimit(savedLimit);
      if (reload) {
        Element& e = elements_[static_cast<std::size_t>(Lookup(key))];
        e.Generation = generation_;
        return TVariant();  // already in place
      }
      return target;
    }
    case 0x05: {
      const std::int32_t length = in.Int32();
      if (length < 0)
        throw EBSONException("Invalid BSON binary length " + std::to_string(length) +
                             " at offset " + Hex8(elementOffset));
      const std::uint8_t subtype = in.Byte();
      std::string_view data = in.Bytes(static_cast<std::size_t>(length));
      if (subtype == 0x03 || subtype == 0x04) {
        if (length != 16)
          throw EBSONException("Unexpected UUID length (" + std::to_string(length) +
                               ") at offset " + Hex8(elementOffset));
        return GuidText(data);
      }
      if (subtype == 0x02) {
        // The old binary subtype repeats the length of the bytes that follow.
        if (length < 4 || GetInt32LE(data.data()) != length - 4)
          throw EBSONException("Invalid BSON binary (subtype 02) length at offset " +
                               Hex8(elementOffset));
        return TBinary{subtype, std::string(data.substr(4))};
      }
      return TBinary{subtype, std::string(data)};
    }
    case 0x07: {
      TObjectId id;
      std::string_view bytes = in.Bytes(12);
      std::memcpy(id.Bytes.data(), bytes.data(), 12);
      return id;
    }
    case 0x08: {
      const std::uint8_t b = in.Byte();
      if (b > 1)
        throw EBSONException("Invalid BSON boolean value " + Hex2(b) + " at offset " +
                             Hex8(elementOffset));
      return b == 1;
    }
    case 0x09:
      return TDateValue{in.Int64()};
    case 0x0A:
      return TVariant::Null();
    case 0x0B: {
      std::string pattern(in.CString("regular expression", elementOffset));
      std::string options(in.CString("regular expression", elementOffset));
      return TBSONRegex{std::move(pattern), std::move(options)};
    }
    case 0x0D:
      return TCode{std::string(in.String(elementOffset))};
    case 0x0E:
      return TSymbol{std::string(in.String(elementOffset))};
    case 0x0F:
      throw EInvalidOperation(
          "Not Implemented: BSON element type 0F (JavaScript code with scope) at offset " +
          Hex8(elementOffset));
    case 0x10:
      return in.Int32();
    case 0x11: {
      TTimestamp ts;
      ts.Increment = static_cast<std::uint32_t>(in.Int32());
      ts.Time = static_cast<std::uint32_t>(in.Int32());
      return ts;
    }
    case 0x12:
      return in.Int64();
    case 0x7F:
      return TMaxKey{};
    case 0xFF:
      return TMinKey{};
    default:
      throw EBSONException("Unknown BSON element type " + Hex2(type) + KnownTypeName(type) +
                           " at offset " + Hex8(elementOffset));
  }
}

void TBSONDocument::Load(TBSONReader& reader) {
  ++generation_;
  cacheFound_ = false;
  if (++reader.Depth > kMaxBSONNesting) throw EBSONException("BSON document nested too deeply");
  const std::size_t start = reader.Position();
  const std::size_t available = reader.Limit() > start ? reader.Limit() - start : 0;
  if (available < 4) {
    if (reader.Limit() < reader.Data().size()) throw EBSONException("More BSON data than declared");
    throw EBSONException("Unexpected end of stream");
  }
  const std::int32_t declared = GetInt32LE(reader.Data().data() + start);
  if (declared < 5) throw EBSONException("More BSON data than declared");
  if (static_cast<std::size_t>(declared) > available) {
    if (reader.Limit() < reader.Data().size()) throw EBSONException("More BSON data than declared");
    throw EBSONException("Unexpected end of stream");
  }
  const std::size_t end = start + static_cast<std::size_t>(declared);
  reader.SetPosition(start + 4);
  TElementReader in(reader, start, end);

  struct ArrayFrame {
    std::string Key;
    TVarArray Values;
    std::size_t LengthStart;  // position of the array's length field
    std::size_t Declared;
  };
  std::vector<ArrayFrame> arrays;
  bool terminated = false;

  while (in.Pos() < end) {
    const std::size_t elementOffset = in.Offset();
    const std::uint8_t type = in.Byte();
    if (type == 0) {
      if (!arrays.empty()) {
        ArrayFrame frame = std::move(arrays.back());
        arrays.pop_back();
        const std::size_t consumed = in.Pos() - frame.LengthStart;
        if (frame.Declared < consumed)
          throw EBSONException("More BSON array data than declared at offset " +
                               Hex8(elementOffset));
        if (frame.Declared > consumed)
          throw EBSONException("Less BSON array data than declared at offset " +
                               Hex8(elementOffset));
        if (!arrays.empty())
          arrays.back().Values.Items.emplace_back(std::move(frame.Values));
        else
          SetItem(frame.Key, TVariant(std::move(frame.Values)));
        --reader.Depth;
        continue;
      }
      if (in.Pos() != end) throw EBSONException("Less BSON data than declared");
      terminated = true;
      break;
    }
    std::string_view key = in.CString("key", elementOffset);
    if (!arrays.empty()) {
      const std::string expected = std::to_string(arrays.back().Values.Items.size());
      if (key != expected)
        throw EBSONException("Unexpected BSON array index key: \"" + std::string(key) + "\"<>\"" +
                             expected + "\" at offset " + Hex8(elementOffset));
    }
    if (type == 0x04) {
      const std::size_t lengthStart = in.Pos();
      const std::int32_t declaredArray = in.Int32();
      if (declaredArray < 5 || static_cast<std::size_t>(declaredArray) > end - lengthStart)
        throw EBSONException("More BSON array data than declared at offset " + Hex8(elementOffset));
      if (++reader.Depth > kMaxBSONNesting) throw EBSONException("BSON document nested too deeply");
      arrays.push_back(
          {std::string(key), TVarArray{}, lengthStart, static_cast<std::size_t>(declaredArray)});
      continue;
    }
    TVariant value = ReadValue(in, type, elementOffset, key, !arrays.empty(), reader);
    if (!arrays.empty()) {
      TVarArray& values = arrays.back().Values;
      const TVarType kind = value.VarType();
      if (values.Items.empty())
        values.ElementType = kind;
      else if (values.ElementType != kind)
        values.ElementType = varVariant;
      if (values.Items.size() == values.Items.capacity())
        values.Items.reserve(values.Items.size() + 256);
      values.Items.push_back(std::move(value));
    } else if (!(type == 0x03 && value.IsEmpty())) {
      SetItem(key, std::move(value));
    }
  }
  if (!terminated) throw EBSONException("More BSON data than declared");
  --reader.Depth;
  dirty_ = false;
}

}  // namespace

void IBSONDocument::LoadFromBytes(std::string_view bson) {
  TBSONReader reader(bson);
  Load(reader);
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
  std::vector<IBSONDocument*> stack;
  stack.reserve(8);
  stack.push_back(result.get());
  std::size_t i = 0;
  while (i < list.size()) {
    const std::string key = list[i].ToText();
    if (key == "]") {
      if (stack.size() > 1) stack.pop_back();
      ++i;
      continue;
    }
    if (key == "[")
      throw Exception("BSON builder: embedded document needs key at index " + std::to_string(i));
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

TVarArray MakeVarArray(std::vector<TVariant> items) {
  TVarArray array;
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
