/*
 * Supplies the form's import list and hands its two temporary lists to the ContentInv functions.
 */
#include "TNEWDATAFORM.h"

#include "ContentInv.h"
#include "TListView.h"

std::shared_ptr<TListView> TNEWDATAFORM::MakeImportList()
{
    return std::make_shared<TListView>();
}

int32_t TNEWDATAFORM::WriteContentInv(const TQVString& folder)
{
    return WriteContentInvFile(folder, lvTempList.get(), lvBDTListTemp.get());
}

TQVString TNEWDATAFORM::ContentInvField(const TQVString& text)
{
    // The leading :: selects the free function; without it the member would call itself endlessly.
    return ::ContentInvField(text);
}
