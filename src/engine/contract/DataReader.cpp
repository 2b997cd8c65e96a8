#include "engine/contract/DataReader.h"

#include "engine/contract/DataWriter.h"

namespace vod {

std::string TDataReader::PositionText() const {
  return " Row " + std::to_string(RecordIndex());
}

std::string TDataReader::Describe() const {
  return "DataReader class " + ClassName() + "\r\n Desc: " + SourceDescription();
}

std::string TDataWriter::DescribeWriter() const {
  return "DataWriter class " + ClassName() + "\r\n Desc: " + DestDescription();
}

}  // namespace vod
