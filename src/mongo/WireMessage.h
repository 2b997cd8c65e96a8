#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vod {

class IBSONDocument;
class TBSONWriter;

// Framing of wire-protocol messages, shared by the wire, its cursors and its insert batches.

// Bytes of the header of an OP_REPLY before its first document.
constexpr std::size_t kLegacyReplyHeader = 36;
// Bytes in which replies are received at most per read.
constexpr std::size_t kReceivePiece = 65536;
// Kinds of the sections of an OP_MSG.
enum TMsgSection : std::uint8_t {
  msBody = 0,              // one document: the command or the reply
  msDocumentSequence = 1,  // size, identifier, documents
};

// An empty BSON document.
inline constexpr std::string_view kEmptyDocument("\x05\x00\x00\x00\x00", 5);

// Starts a message in buffer: the 16-byte header with the opcode.
void BeginWireMessage(std::string& buffer, std::int32_t opCode);
// Appends an OP_MSG section of kind 0 holding the command, with "$db" = database added when the
// command has none.
void AppendCommandBody(TBSONWriter& writer, IBSONDocument& command, const std::string& database);
// The body document of an OP_MSG reply, or the first document of an OP_REPLY; empty when the
// reply is too short to hold one.
std::string_view WireReplyBody(const std::string& reply);

}  // namespace vod
