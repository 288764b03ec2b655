#include "engine/problem/data_import.h"

#include <atomic>

namespace quorvex {
namespace {

DataImport nothing_readable;
std::atomic<DataImport*> installed = &nothing_readable;

}  // namespace

DataImport& data_import() { return *installed; }

DataImportScope::DataImportScope(DataImport& import) : previous_(installed.exchange(&import)) {}
DataImportScope::~DataImportScope() { installed = previous_; }

}  // namespace quorvex
