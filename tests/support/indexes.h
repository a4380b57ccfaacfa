#pragma once

#include "repository/module_repository_formats.h"
#include "repository/module_repository_lookups.h"

namespace qorda::test {

/// Makes a mod index known as if it had been loaded from `address`.
inline void publishIndex(const QString& address, const QByteArray& document)
{
    json::Document parsed = json::parse(document).root.value();
    qint64 memory = INT64_MAX;
    repository::publishIndex(
        std::make_shared<repository::LoadedIndex>(address, repository::readModIndex(parsed, memory).value()));
}

} // namespace qorda::test
