# The package descriptors of the packages (cmake/PackageDescriptor.cmake). A package's name
# carries the host version; so do the names of the packages it requires.
#
# qiv_describe_host_packages(<version> [<target suffix>]): the descriptors of one host version's
# packages, whose CMake targets are the usual names followed by <target suffix>.
function(qiv_describe_host_packages Version)
  set(T "${ARGV1}")
  set(_s _d${Version})
  set(QIV_HOST_VERSION ${Version})  # the descriptors' host version
  # From version 6 on the run-time library and data access are packages of their own; before,
  # the VCL package holds the run-time units and the data-aware VCL package the data access.
  if(Version GREATER_EQUAL 6 AND TARGET qivplat_rtl${T} AND TARGET qivplat_dbrtl${T})
    set(_split ON)
  else()
    set(_split OFF)
  endif()
  set(_rtl_units System SysUtils Classes MaskUtils TypInfo Windows)
  set(_vcl_units Graphics Controls Forms StdCtrls Mask Streaming Packages)

  if(_split)
    qiv_package_descriptor(qivplat_rtl${T} NAME qivplat_rtl${_s}
      UNITS qivplat_rtl${_s} ${_rtl_units}
      DESCRIPTION "Platform stand-in: run-time library")
    qiv_package_descriptor(qivplat_dbrtl${T} NAME qivplat_dbrtl${_s}
      UNITS qivplat_dbrtl${_s} DB PgDB
      REQUIRES qivplat_rtl${_s}
      DESCRIPTION "Platform stand-in: data access")
    qiv_package_descriptor(qivplat_vcl${T} NAME qivplat_vcl${_s}
      UNITS qivplat_vcl${_s} ${_vcl_units}
      REQUIRES qivplat_rtl${_s}
      DESCRIPTION "Platform stand-in: visual component library")
    qiv_package_descriptor(qivplat_vcldb${T} NAME qivplat_vcldb${_s}
      UNITS qivplat_vcldb${_s} DBCtrls
      REQUIRES qivplat_vcl${_s} qivplat_dbrtl${_s}
      DESCRIPTION "Platform stand-in: data-aware controls")
    set(_platform qivplat_vcl${_s} qivplat_vcldb${_s} qivplat_rtl${_s} qivplat_dbrtl${_s})
    set(_utils_platform qivplat_vcl${_s} qivplat_rtl${_s})
  else()
    qiv_package_descriptor(qivplat_vcl${T} NAME qivplat_vcl${_s}
      UNITS qivplat_vcl${_s} ${_rtl_units} ${_vcl_units}
      DESCRIPTION "Platform stand-in: visual component library with its run-time library")
    qiv_package_descriptor(qivplat_vcldb${T} NAME qivplat_vcldb${_s}
      UNITS qivplat_vcldb${_s} DB PgDB DBCtrls
      REQUIRES qivplat_vcl${_s}
      DESCRIPTION "Platform stand-in: data-aware controls with data access")
    set(_platform qivplat_vcl${_s} qivplat_vcldb${_s})
    set(_utils_platform qivplat_vcl${_s})
  endif()

  qiv_package_descriptor(pack_TQIVBmpUtils${T} NAME pack_TQIVBmpUtils${_s}
    UNITS pack_TQIVBmpUtils${_s} QIVBmpUtils SysInit
    REQUIRES ${_utils_platform}
    DESCRIPTION "QIV Software bitmap utilities – ARGB surfaces, blends and anti-aliased rounded regions")
  qiv_package_descriptor(pack_TOrvixEdit${T} NAME pack_TOrvixEdit${_s}
    UNITS pack_TOrvixEdit${_s} OrvixEdit QIVEdit SysInit OrvixDBEdit QIVEdit_Reg
    REQUIRES pack_TQIVBmpUtils${_s} ${_platform}
    DESCRIPTION "QIV Software edit controls – TOrvixEdit and TOrvixDBEdit")
endfunction()

qiv_describe_host_packages(${QIV_HOST_VERSION})
