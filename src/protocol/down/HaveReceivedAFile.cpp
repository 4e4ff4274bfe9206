/*
 * Copies the attributes of one 835 element into the file notice's fields, each read through an
 * AttributeReader tagged with the class name.
 */
#include "protocol/down/HaveReceivedAFile.h"

#include "protocol/down/AttributeReader.h"

namespace Kestrum::Velquin {

void HaveReceivedAFile::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "HaveReceivedAFile");
    ptp = reader.Int("ptp");
    pid = reader.Text("pid");
    fid = reader.Text("fid");
    fna = reader.Text("fna");
    furl = reader.Text("furl");
    fsz = reader.Int("fsz");
    ftp = reader.Text("ftp");
    act = reader.Int("act");
}

}  // namespace Kestrum::Velquin
