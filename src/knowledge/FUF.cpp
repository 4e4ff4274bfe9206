/*
 * Keeps the shared-file list as owned items in insertion order, rebuilds it from a message
 * element, writes it back as a bare run of fuf elements, and copies it from another FUF.
 * ContinueRestore and Assign both clear the list first, so each replaces the list rather than
 * adding to it. GetXml reads items through Item, which gives a non-null pointer for every index
 * below Count.
 */
#include "knowledge/FUF.h"

#include <algorithm>

#include "knowledge/LibraryXml.h"
#include "protocol/down/DecimalText.h"

namespace Kestrum::Velquin {

FUFItem* FUFList::Add(std::unique_ptr<FUFItem> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

bool FUFList::Remove(const FUFItem* item) {
    // Matches by address, not by value, so an equal copy held elsewhere is not found. Erasing the
    // unique_ptr deletes the item, and pointers to it dangle afterwards.
    auto it = std::find_if(items_.begin(), items_.end(),
                           [item](const auto& p) { return p.get() == item; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

void FUFList::Delete(size_t index) {
    // The cast runs only for an index below size, so it stays within ptrdiff_t.
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

FUFItem* FUFList::Item(size_t index) const {
    return index < items_.size() ? items_[index].get() : nullptr;
}

void FUFList::Clear() {
    while (!items_.empty()) items_.pop_back();
}

void FUF::ContinueRestore(const DownElement& node) {
    // Because the list is cleared first, a throw part-way through leaves only the items read
    // before it, not the old list.
    list_.Clear();
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        auto item = std::make_unique<FUFItem>();
        item->fid = LibraryXml::Required(child, "fid");
        item->fna = LibraryXml::Required(child, "fna");
        item->fsz = DecimalText::ToInt32(LibraryXml::Required(child, "fsz"));
        item->oid = LibraryXml::Required(child, "oid");
        list_.Add(std::move(item));
    }
}

std::string FUF::GetXml() const {
    std::string out;
    for (size_t i = 0; i < list_.Count(); ++i) {
        const FUFItem& f = *list_.Item(i);
        out.append("<fuf fid='");
        LibraryXml::AppendAttr(out, f.fid);
        out.append("' fna='");
        LibraryXml::AppendAttr(out, f.fna);
        out.append("' fsz='");
        LibraryXml::AppendInt(out, f.fsz);
        out.append("' oid='");
        LibraryXml::AppendAttr(out, f.oid);
        // Each item gets an explicit close tag with a blank before '>', so fid 7 gives <fuf
        // fid='7' fna='…' fsz='…' oid='…' ></fuf>.
        out.append("' ></fuf>");
    }
    return out;
}

void FUF::Assign(const FUF* other) {
    if (!other) return;
    // Without this check, self-assignment would clear the source before copying it and leave the
    // list empty.
    if (other == this) return;
    list_.Clear();
    for (size_t i = 0; i < other->list_.Count(); ++i)
        list_.Add(std::make_unique<FUFItem>(*other->list_.Item(i)));
}

}  // namespace Kestrum::Velquin
