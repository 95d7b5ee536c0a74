#include "TStatusInfoFrm.h"

#include "IQVDataset.h"
#include "NotYetBuilt.h"
#include "TElTree.h"

#include <QCheckBox>

TStatusInfoFrm* StatusInfoFrm = nullptr;

TStatusInfoFrm::TStatusInfoFrm(QWidget*) : TForm(nullptr)
{
    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->OnItemDeletion = [](TElTree*, TElTreeItem* item) {
        delete static_cast<IQVDataset*>(item->Data);
        item->Data = nullptr;
    };
    DeleteBox = new QCheckBox(this);
    DeleteBox->setObjectName("DeleteBox");
    // Study keywords, the protection flag and the "reported" notice.
    NOT_YET_BUILT();
}
