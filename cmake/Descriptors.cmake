# The package descriptors of this build's packages (cmake/PackageDescriptor.cmake). A package's
# name carries the host version; so do the names of the packages it requires.
if(NOT DEFINED QIV_PACKAGE_SUFFIX)
  set(QIV_PACKAGE_SUFFIX _d${QIV_HOST_VERSION})
endif()
set(_s ${QIV_PACKAGE_SUFFIX})
# From version 6 on the run-time library and data access are packages of their own; before,
# the VCL package holds the run-time units and the data-aware VCL package the data access.
if(QIV_HOST_VERSION GREATER_EQUAL 6 AND TARGET qivplat_rtl AND TARGET qivplat_dbrtl)
  set(_split ON)
else()
  set(_split OFF)
endif()
set(_rtl_units System SysUtils Classes MaskUtils TypInfo Windows)
set(_vcl_units Graphics Controls Forms StdCtrls Mask Streaming Packages)

if(_split)
  qiv_package_descriptor(qivplat_rtl NAME qivplat_rtl${_s}
    UNITS qivplat_rtl${_s} ${_rtl_units}
    DESCRIPTION "Platform stand-in: run-time library")
  qiv_package_descriptor(qivplat_dbrtl NAME qivplat_dbrtl${_s}
    UNITS qivplat_dbrtl${_s} DB
    REQUIRES qivplat_rtl${_s}
    DESCRIPTION "Platform stand-in: data access")
  qiv_package_descriptor(qivplat_vcl NAME qivplat_vcl${_s}
    UNITS qivplat_vcl${_s} ${_vcl_units}
    REQUIRES qivplat_rtl${_s}
    DESCRIPTION "Platform stand-in: visual component library")
  qiv_package_descriptor(qivplat_vcldb NAME qivplat_vcldb${_s}
    UNITS qivplat_vcldb${_s} DBCtrls
    REQUIRES qivplat_vcl${_s} qivplat_dbrtl${_s}
    DESCRIPTION "Platform stand-in: data-aware controls")
  set(_platform qivplat_vcl${_s} qivplat_vcldb${_s} qivplat_rtl${_s} qivplat_dbrtl${_s})
  set(_utils_platform qivplat_vcl${_s} qivplat_rtl${_s})
else()
  qiv_package_descriptor(qivplat_vcl NAME qivplat_vcl${_s}
    UNITS qivplat_vcl${_s} ${_rtl_units} ${_vcl_units}
    DESCRIPTION "Platform stand-in: visual component library with its run-time library")
  qiv_package_descriptor(qivplat_vcldb NAME qivplat_vcldb${_s}
    UNITS qivplat_vcldb${_s} DB DBCtrls
    REQUIRES qivplat_vcl${_s}
    DESCRIPTION "Platform stand-in: data-aware controls with data access")
  set(_platform qivplat_vcl${_s} qivplat_vcldb${_s})
  set(_utils_platform qivplat_vcl${_s})
endif()

qiv_package_descriptor(pack_TQIVBmpUtils NAME pack_TQIVBmpUtils${_s}
  UNITS pack_TQIVBmpUtils${_s} QIVBmpUtils SysInit
  REQUIRES ${_utils_platform}
  DESCRIPTION "QIV Software bitmap utilities – ARGB surfaces, blends and anti-aliased rounded regions")
qiv_package_descriptor(pack_TOrvixEdit NAME pack_TOrvixEdit${_s}
  UNITS pack_TOrvixEdit${_s} OrvixEdit QIVEdit SysInit OrvixDBEdit QIVEdit_Reg
  REQUIRES pack_TQIVBmpUtils${_s} ${_platform}
  DESCRIPTION "QIV Software edit controls – TOrvixEdit and TOrvixDBEdit")
