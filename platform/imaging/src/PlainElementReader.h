#pragma once
// Reading a header's plain elements straight from the bytes into a toolkit
// item. The toolkit's parser spends most of a header's parse on each
// element's tag and VR look-ups and its stream; a header of texts and
// numbers needs neither. Elements with a VR of text, of 16- to 64-bit
// numbers or of bytes, a defined even length and a tag above the one before
// are made here; every other element (sequences, private groups, group
// lengths other than one UL, odd lengths, other VRs) is left to the
// toolkit's parser, a run of such elements at a time, so the item ends up as
// the toolkit's parse of the same bytes would.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstddef>
#include <cstdint>

// Reads the elements of `size` bytes at `data` (whole elements of one
// item's level, encoded in `xfer`) into the empty `item`. False, and the item
// left for the caller to empty, when the encoding is not explicit VR little
// endian, the elements do not stand in increasing tag order, an element is
// cut off or the toolkit refuses a run: the caller then parses the bytes
// with the toolkit alone. A dataset records the encoding it was read in as
// the toolkit's read does. `metaGroup` reads meta information: it admits the
// plain elements of group 0002, which a dataset leaves to the toolkit, and
// records no encoding (the elements move on to the file's meta information).
bool ReadPlainElements(DcmItem& item, const uint8_t* data, size_t size, E_TransferSyntax xfer, bool metaGroup);

// The toolkit's own parse of `size` bytes at `data` into the dataset, read
// from memory in one go. Elements stored with the VR UN whose tag the
// dictionary knows are read with the dictionary's VR, as the toolkit's
// dump with +uc shows them: a file written by a tool that knew no VRs shows
// its patient's name and its pixel spacing, never their bytes.
OFCondition ReadWithToolkit(DcmDataset& dataset, const uint8_t* data, size_t size, E_TransferSyntax xfer);
