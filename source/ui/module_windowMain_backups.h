#pragma once

namespace qorda::windowMain {

void createBackupsTab();

} // namespace qorda::windowMain
