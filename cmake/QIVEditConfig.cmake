# find_package(QIVEdit CONFIG): the libraries of one host version as imported targets,
#   QIVEdit::pack_TOrvixEdit  QIVEdit::pack_TQIVBmpUtils  QIVEdit::qivplat_vcl
#   QIVEdit::qivplat_vcldb    QIVEdit::qivplat_rtl        QIVEdit::qivplat_dbrtl
# each carrying its include path, the QIV_HOST_VERSION definition and its dependencies.
# The builds of several host versions install side by side into one prefix: set
# QIVEdit_HOST_VERSION (4 to 7) to choose one; without it the newest installed is taken.
# QIVEdit_HOST_VERSION holds the version found afterwards.
file(GLOB _qiv_found LIST_DIRECTORIES false RELATIVE "${CMAKE_CURRENT_LIST_DIR}"
     "${CMAKE_CURRENT_LIST_DIR}/QIVEditTargets_d[4-7].cmake")
list(TRANSFORM _qiv_found REPLACE "^QIVEditTargets_d([4-7])\\.cmake$" "\\1")
list(SORT _qiv_found)
if(DEFINED QIVEdit_HOST_VERSION AND NOT QIVEdit_HOST_VERSION STREQUAL "")
  if(NOT QIVEdit_HOST_VERSION IN_LIST _qiv_found)
    set(QIVEdit_FOUND FALSE)
    set(QIVEdit_NOT_FOUND_MESSAGE
        "QIVEdit for host version ${QIVEdit_HOST_VERSION} is not installed in ${CMAKE_CURRENT_LIST_DIR} (installed: ${_qiv_found})")
    unset(_qiv_found)
    return()
  endif()
elseif(_qiv_found)
  list(GET _qiv_found -1 QIVEdit_HOST_VERSION)
else()
  set(QIVEdit_FOUND FALSE)
  set(QIVEdit_NOT_FOUND_MESSAGE "no host version of QIVEdit is installed in ${CMAKE_CURRENT_LIST_DIR}")
  return()
endif()
unset(_qiv_found)
if(NOT TARGET QIVEdit::qivplat_vcl)
  include("${CMAKE_CURRENT_LIST_DIR}/QIVEditTargets_d${QIVEdit_HOST_VERSION}.cmake")
endif()
