#pragma once
// Stored form of texts and text lists, shared by every class with a text field:
// a 32-bit length and the bytes; lists are a count and texts each aligned to 4.
#include <string>
#include <vector>

class CachedBlockWriter;
class BinaryReadTransfer;
class TypeTreeBuildTransfer;

void TransferWriteString(CachedBlockWriter& writer, const std::string& text);
// False when the stored length is damaged; the text is then left empty.
bool TransferReadString(BinaryReadTransfer& transfer, std::string& text);
void TransferWriteStringVector(CachedBlockWriter& writer, const std::vector<std::string>& list);
bool TransferReadStringVector(BinaryReadTransfer& transfer, std::vector<std::string>& list);
void TransferTypeTreeStringVector(TypeTreeBuildTransfer& transfer, std::vector<std::string>& list, const char* name,
                                  unsigned flags);
