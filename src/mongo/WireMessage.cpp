/*
 * Builds the fixed parts of outgoing wire messages and finds the reply document in incoming ones.
 * BeginWireMessage writes the 16-byte header, and AppendCommandBody then adds an OP_MSG body
 * section. WireReplyBody reads either an OP_MSG or an OP_REPLY and returns a view into the reply
 * string, so that string must outlive the view.
 */
#include "mongo/WireMessage.h"

#include "mongo/BSONDocument.h"
#include "mongo/BSONWriter.h"
#include "mongo/MongoWire.h"

namespace vod {

void BeginWireMessage(std::string& buffer, std::int32_t opCode) {
  buffer.clear();
  TBSONWriter w(buffer);
  // Length, request id and response id stay zero here; this code does not fill them in.
  w.AppendRawInt32(0);  // messageLength
  w.AppendRawInt32(0);  // requestID
  w.AppendRawInt32(0);  // responseTo
  w.AppendRawInt32(opCode);
}

void AppendCommandBody(TBSONWriter& writer, IBSONDocument& command, const std::string& database) {
  writer.AppendRawByte(msBody);
  // start is the offset of the document's own length prefix; it is rewritten once $db has been
  // added.
  const std::size_t start = writer.Size();
  command.Save(writer, false);
  if (command.Find("$db")) return;
  std::string& buffer = writer.Buffer();
  buffer.pop_back();  // reopen the document before its terminator
  writer.AppendString("$db", database);
  writer.AppendRawByte(0);  // the terminator
  writer.PatchInt32(start, static_cast<std::int32_t>(buffer.size() - start));
}

std::string_view WireReplyBody(const std::string& reply) {
  if (reply.size() < 16) return {};
  const std::int32_t opCode = GetInt32LE(reply.data() + 12);
  std::string_view data(reply);
  if (opCode == kOpMsg) {
    // The 16-byte header and the 4-byte flags put the sections at offset 20, so at least one
    // section kind byte must follow.
    if (reply.size() < 21) return {};
    const auto flags = static_cast<std::uint32_t>(GetInt32LE(reply.data() + 16));
    std::size_t end = reply.size();
    // A checksum takes the last 4 bytes and is kept out of the section scan.
    if (flags & mfChecksumPresent) end -= 4;
    std::size_t pos = 20;
    std::string_view body;
    while (pos < end) {
      const auto kind = static_cast<std::uint8_t>(reply[pos++]);
      if (end - pos < 4) throw EMongoException("MongoWire: invalid response");
      const std::int32_t size = GetInt32LE(reply.data() + pos);
      // Each section size counts its own 4-byte prefix, so a size under 5 cannot hold even an
      // empty document.
      if (size < 5 || static_cast<std::size_t>(size) > end - pos)
        throw EMongoException("MongoWire: invalid response");
      // Document sequences are skipped. If several body sections appear the last one wins, and
      // with none the view stays empty.
      if (kind == msBody)
        body = data.substr(pos, static_cast<std::size_t>(size));
      else if (kind != msDocumentSequence)
        throw EMongoException("MongoWire: invalid response");
      pos += static_cast<std::size_t>(size);
    }
    return body;
  }
  if (opCode == kOpCompressed)
    throw EMongoException("MongoWire: compressed replies are not supported");
  if (reply.size() < kLegacyReplyHeader + 5) return {};
  const std::int32_t size = GetInt32LE(reply.data() + kLegacyReplyHeader);
  if (size < 5 || static_cast<std::size_t>(size) > reply.size() - kLegacyReplyHeader)
    throw EMongoException("MongoWire: invalid response");
  return data.substr(kLegacyReplyHeader, static_cast<std::size_t>(size));
}

}  // namespace vod
