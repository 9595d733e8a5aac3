/*
 * Asks the reference given at construction for its main collection, has that collection make a
 * document reference with no id given, and returns the id which that reference carries.
 */
#include "Tavrine/di/EntityIdGenerator.h"

#include "Tavrine/data/FirestoreReference.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocumentReference.h"

namespace tavrine {

EntityIdGeneratorImpl::EntityIdGeneratorImpl(std::shared_ptr<const TavrineDataReference> projectReference,
                                             std::shared_ptr<TextUtils> textUtils)
    : projectReference(std::move(projectReference)), textUtils(std::move(textUtils)) {}

std::string EntityIdGeneratorImpl::newDocumentId() { return projectReference->mainCollection().document().documentID(); }

}  // namespace tavrine
