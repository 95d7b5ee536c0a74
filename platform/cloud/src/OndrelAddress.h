#pragma once
// Patient data and credentials leave the machine only encrypted: the cloud
// address must be https, or http to this machine (127.0.0.0/8, ::1,
// "localhost").

#include <string>

namespace ondrel {

bool isAllowedCloudAddress(const std::string& url);

} // namespace ondrel
