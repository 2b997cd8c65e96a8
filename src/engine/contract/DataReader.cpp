#include "engine/contract/DataReader.h"

#include "engine/contract/DataWriter.h"

namespace vod {

std::string TDataReader::PositionText() const {
  return " Row " + std::to_string(RecordIndex());
}

bool TDataReader::IsNull(int index) const {
  // Reading a value does not change which row is current.
  return const_cast<TDataReader*>(this)->FilteredValue(index).empty();
}

std::string TDataReader::Describe() const {
  return "DataReader class " + ClassName() + "\r\n Desc: " + SourceDescription();
}

std::string TDataWriter::DescribeWriter() const {
  return "DataWriter class " + ClassName() + "\r\n Desc: " + DestDescription();
}

}  // namespace vod
