#pragma once

namespace qorda::windowMain {

void createRepositoryTab();

} // namespace qorda::windowMain
