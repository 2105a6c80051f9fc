import {
  Calendar,
  ClipboardList,
  DollarSign,
  FileText,
  FolderOpen,
  Image,
  LayoutDashboard,
  MapPin,
  Package,
  SquareCheckBig,
  Users,
  type LucideIcon,
} from 'lucide-react';
import type { ProjectViewId } from '../state/types';

export interface NavigationItem {
  id: ProjectViewId;
  label: string;
  icon: LucideIcon;
}

// The sidebar's items, in order.
export const navigationItems: readonly NavigationItem[] = [
  { id: 'dashboard', label: 'Dashboard', icon: LayoutDashboard },
  { id: 'script', label: 'Script', icon: FileText },
  { id: 'breakdown', label: 'Breakdown', icon: ClipboardList },
  { id: 'characters', label: 'Characters', icon: Users },
  { id: 'locations', label: 'Locations', icon: MapPin },
  { id: 'props', label: 'Props', icon: Package },
  { id: 'moodboard', label: 'Mood Board', icon: Image },
  { id: 'checklists', label: 'Checklists', icon: SquareCheckBig },
  { id: 'budget', label: 'Budget', icon: DollarSign },
  { id: 'timeline', label: 'Timeline', icon: Calendar },
  { id: 'documents', label: 'Documents', icon: FolderOpen },
];
