// The folder a scene or parts load takes what its file carries out into:
// the first folder of search-path row 0 while the load lasts (see
// embedded_files.h). A name a load resolves that the user gave a part (a
// linked file) is never answered from it: a picture the file carries is
// not the file a part links to.
#ifndef VX_BASE_CARRIED_FOLDER_H
#define VX_BASE_CARRIED_FOLDER_H

#include <string>

namespace vx {

// The folder of the load going on (stored form); empty outside a load and
// for a load that has nowhere to take anything out to.
const std::string& CarriedFolderOfLoad();

// A load going on while it lives: the folder is the first of search-path
// row 0 as it begins.
class CarriedFolderScope {
public:
    CarriedFolderScope();
    ~CarriedFolderScope();
    CarriedFolderScope(const CarriedFolderScope&) = delete;
    CarriedFolderScope& operator=(const CarriedFolderScope&) = delete;

private:
    std::string m_before;
};

}  // namespace vx

#endif
